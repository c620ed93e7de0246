#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <unistd.h>

// Sends standard error into a temporary file until finish(), which returns what was written.
class StderrCapture {
public:
    StderrCapture() {
        file_.open();
        ::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }

    QString finish() {
        if (saved_ >= 0) {
            ::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
            QFile f(file_.fileName());
            f.open(QIODevice::ReadOnly);
            text_ = QString::fromUtf8(f.readAll());
        }
        return text_;
    }

    // The lines written meanwhile that contain `text`: other parts of the process may log at
    // the same time (a keyring look-up answering late), and their lines are no concern here.
    QStringList linesWith(const QString& text) {
        QStringList found;
        for (const QString& line : finish().split(u'\n', Qt::SkipEmptyParts))
            if (line.contains(text)) found << line;
        return found;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
    QString text_;
};
