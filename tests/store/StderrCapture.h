#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <unistd.h>

// Sends standard error into a temporary file until finish(), which returns what was written.
class StderrCapture {
public:
    StderrCapture() {
        m_file.open();
        ::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }

    QString finish() {
        if (m_saved >= 0) {
            ::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            QFile f(m_file.fileName());
            f.open(QIODevice::ReadOnly);
            m_text = QString::fromUtf8(f.readAll());
        }
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QString m_text;
};
