#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// One way a picture file that a user picks can be bad (or awkward and fine), and whether it
// shows in the end. The one list of them: the loader's suite reads each file as the sell form
// has it read, the sell form's suite picks each through the form, as photo_faults.h is for the
// ways a photo host answers.
struct BadFile {
    enum class Setup {
        Write,              // bytes written under file
        Missing,            // nothing there
        Directory,          // a folder with a picture's name
        DeleteAfterChoice,  // written, then gone between the choice and the read
        ReplaceAfterChoice, // written, then replaced by garbage between the choice and the read
        Huge,               // a sparse gigabyte of zeros with a picture's name
        SymlinkLoop,        // two links that lead to each other
        Unreadable,         // written, then no one may read it (read without root: WithoutRoot)
    };
    QString name; // what it is, in words (a test row's name)
    QString file; // its name in the folder
    QByteArray bytes;
    Setup setup = Setup::Write;
    bool shown = false;

    // Makes it in folder as it is when the user chooses it; its path, or empty on failure.
    QString make(const QString& folder) const;
    // What happens to it between the choice and the read; false on failure.
    bool afterChoice(const QString& path) const;
    // Gives it back (its permissions) so that its folder can be removed.
    void release(const QString& path) const;
};
Q_DECLARE_METATYPE(BadFile)

QList<BadFile> badFiles();

// While it lives, and when wanted, a process that runs as root runs as nobody instead, on every
// thread (its saved user stays root, taken back at the end): root reads any file, and a test of
// an unreadable one would read it.
class WithoutRoot {
public:
    explicit WithoutRoot(bool wanted);
    ~WithoutRoot();
    Q_DISABLE_COPY_MOVE(WithoutRoot)
    bool ok() const { return m_ok; }

private:
    bool m_given = false;
    bool m_ok = true;
};
