#pragma once

#include <QString>

// The support log: every line of the client's five logging categories also
// goes, with date and time, into "zelvinorapa.log" in the user's application
// data folder, so the dealer's support can ask for one file. The file is kept
// to maxBytes; when a line would pass that, it becomes "zelvinorapa.log.1",
// the older ones move up by one and the oldest is dropped.
namespace zv {

class SupportLog
{
public:
    static inline const QString fileName = QStringLiteral("zelvinorapa.log");
    static constexpr qint64 defaultMaxBytes = 1024 * 1024;
    static constexpr int defaultKeptOldFiles = 3;

    explicit SupportLog(const QString& folder, qint64 maxBytes = defaultMaxBytes,
                        int keptOldFiles = defaultKeptOldFiles);

    QString folder() const { return m_folder; }
    // Appends one line (a line end is added), masked, rotating first when the
    // file would grow past its limit. False when the folder or file cannot be
    // written; the client goes on without its log then.
    bool append(const QString& line) const;

private:
    void rotate() const;

    QString m_folder;
    qint64 m_maxBytes;
    int m_keptOldFiles;
};

// user:password in a URL or a proxy address ("http://ivan:secret@proxy:3128",
// "ivan:secret@proxy") becomes "***:***@", so no credential reaches the log.
QString maskCredentials(const QString& text);

// From here on every line of the five categories also goes into the log in
// supportLogFolder(); the lines still reach the default output as before.
void installSupportLog();

} // namespace zv
