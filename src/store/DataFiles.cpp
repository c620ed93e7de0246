#include "store/DataFiles.h"

#include "store/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

DataFiles::DataFiles(QString folder) : m_folder(std::move(folder)) {
}

QString DataFiles::path(const QString& name) const {
    return m_folder + u'/' + name;
}

QString DataFiles::labelsFolder() const {
    return path(QStringLiteral("labels"));
}

bool DataFiles::exists(const QString& name) const {
    return QFileInfo::exists(path(name));
}

std::optional<QByteArray> DataFiles::readBytes(const QString& name) {
    const QString file = path(name);
    if (!QFileInfo::exists(file)) {
        m_unreadable.remove(name);
        return std::nullopt;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        markUnreadable(name);
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        markUnreadable(name);
        return std::nullopt;
    }
    return bytes;
}

bool DataFiles::keepAside(const QString& name) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = name + QStringLiteral(".unlesbar-") + stamp;
    for (int n = 2; QFileInfo::exists(path(aside)); ++n)
        aside = name + QStringLiteral(".unlesbar-") + stamp + u'-' + QString::number(n);
    QFile f(path(name));
    if (!f.exists() || f.rename(path(aside))) {
        if (QFileInfo::exists(path(aside)))
            log(QStringLiteral("Unlesbare Datei %1 beiseitegelegt als %2").arg(name, aside));
        m_unreadable.remove(name);
        return true;
    }
    log(QStringLiteral("Unlesbare Datei %1 konnte nicht beiseitegelegt werden: %2")
            .arg(name, f.errorString()));
    return false;
}

bool DataFiles::write(const QString& name, const QByteArray& bytes, const QString& failurePrefix) {
    const QString prefix = failurePrefix.isEmpty()
                               ? QStringLiteral("Datei %1 nicht gesichert: ").arg(name)
                               : failurePrefix;
    if (m_unreadable.contains(name) && !keepAside(name)) {
        log(prefix + QStringLiteral("die alte Datei ist unlesbar und bleibt unverändert"));
        return false;
    }
    QSaveFile f(path(name));
    if (!f.open(QIODevice::WriteOnly)) {
        log(prefix + f.errorString());
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        log(prefix + f.errorString());
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        log(prefix + f.errorString());
        return false;
    }
    return true;
}

QSet<QString> DataFiles::labelNames() const {
    QDir dir(labelsFolder());
    if (!dir.exists()) return {};
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}
