#pragma once

#include <QFile>
#include <QList>
#include <malloc.h>
#include <unistd.h>

// What the benchmarks of memory read of the process.
namespace bench {

// Resident memory of this process in megabytes, after handing freed memory back.
inline double residentMegabytes() {
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Bytes the allocator has handed out and not taken back, in megabytes.
inline double heapInUseMegabytes() {
    return double(mallinfo2().uordblks) / 1e6;
}

} // namespace bench
