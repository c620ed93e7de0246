#include "client/Keychain.h"
#include "diagnostics/Probes.h"
#include "store/DataFolder.h"

#include <cstdio>

ProbeSetup ProbeSetup::standard() {
    ProbeSetup setup;
    setup.credentials = [] { return Keychain::load(); };
    // The probes only read: the data folder is neither created nor taken over here.
    setup.dataFolder = DataFolder::standardForReading();
    setup.say = [](const QString& line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
    };
    return setup;
}
