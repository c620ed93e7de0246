#pragma once

#include <QFile>
#include <QString>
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

private:
    QTemporaryFile file_;
    int saved_ = -1;
    QString text_;
};
