#include "diagnostics/CrashWriter.h"

#include "diagnostics/CrashReports.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct ImageRange {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t base = 0;
    int index = 0;
};

// The loaded images as the report lists them, with the address ranges to name frames by.
struct Images {
    std::string json;
    std::vector<ImageRange> ranges;
};

// Everything the handler writes that is known before a crash.
struct Prepared {
    std::string folder; // ends with '/'
    // The folder and each folder above it, outermost first: made when a report is written.
    std::vector<std::string> folders;
    std::string header; // the header line with its line feed
    std::string device; // "modelCode":…,"cpuType":…
};

struct SignalText {
    int signal;
    const char* exception;
    const char* name;
    const char* indicator;
};

constexpr SignalText signalTexts[] = {
    {SIGSEGV, "EXC_BAD_ACCESS", "SIGSEGV", "Segmentation fault"},
    {SIGBUS, "EXC_BAD_ACCESS", "SIGBUS", "Bus error"},
    {SIGILL, "EXC_BAD_INSTRUCTION", "SIGILL", "Illegal instruction"},
    {SIGFPE, "EXC_ARITHMETIC", "SIGFPE", "Floating point exception"},
    {SIGABRT, "EXC_CRASH", "SIGABRT", "Abort trap"},
    {SIGTRAP, "EXC_BREAKPOINT", "SIGTRAP", "Trace/BPT trap"},
};

constexpr int maxFrames = 128;

// Written once by install and never freed: the handler may read them at any moment.
Prepared* prepared = nullptr;
std::atomic<Images*> images{nullptr};
std::atomic<bool> handling{false};
// The reason of a fatal message or an unhandled exception, JSON-escaped and quoted.
char reason[1024];
std::atomic<bool> haveReason{false};
// The signal handler's own stack; kept for the life of the process.
void* alternateStack = nullptr;
QtMessageHandler previousMessageHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

// --- prepared outside the handler --------------------------------------------------------

std::string quoted(const QString& text) {
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return json.mid(1, json.size() - 2).toStdString();
}

// Paths below the home folder and the host name never reach a report.
QString scrubbed(QString text) {
    const QString home = QDir::homePath();
    if (home.size() > 1) text.replace(home, QStringLiteral("~"));
    const QString host = QSysInfo::machineHostName();
    if (!host.isEmpty()) text.replace(host, QStringLiteral("<Rechner>"));
    return text;
}

void rememberReason(const QString& text) {
    if (haveReason.load()) return;
    const std::string json = quoted(scrubbed(text).left(300));
    if (json.size() >= sizeof reason) return;
    std::memcpy(reason, json.c_str(), json.size() + 1);
    haveReason.store(true);
}

QString buildId(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE) continue;
        auto at = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
        const char* end = at + segment.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const size_t nameSize = (note->n_namesz + 3) & ~size_t(3);
            const size_t descSize = (note->n_descsz + 3) & ~size_t(3);
            const char* name = at + sizeof(ElfW(Nhdr));
            const char* desc = name + nameSize;
            if (desc + note->n_descsz > end) break;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0) {
                return QString::fromLatin1(QByteArray(desc, int(note->n_descsz)).toHex());
            }
            at = desc + descSize;
        }
    }
    return {};
}

int collectImage(dl_phdr_info* info, size_t, void* data) {
    auto* list = static_cast<std::pair<QJsonArray, std::vector<ImageRange>>*>(data);
    const int index = int(list->first.size());
    const QString path = QFile::decodeName(info->dlpi_name ? info->dlpi_name : "");
    // The first image is the executable; only base names are ever written.
    const QString name =
        index == 0 ? CrashReports::executableImage : path.mid(path.lastIndexOf(u'/') + 1);
    QJsonObject image{{QStringLiteral("name"), name}};
    const QString id = buildId(info);
    if (!id.isEmpty()) image.insert(QStringLiteral("uuid"), id);
    list->first.append(image);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        list->second.push_back({start, start + segment.p_memsz, info->dlpi_addr, index});
    }
    return 0;
}

QString osVersion() {
    return QSysInfo::prettyProductName() + QStringLiteral(" (Kernel ") + QSysInfo::kernelVersion() +
           u')';
}

QString deviceModel() {
    QFile product(QStringLiteral("/sys/class/dmi/id/product_name"));
    QString model;
    if (product.open(QIODevice::ReadOnly)) model = QString::fromUtf8(product.read(64)).trimmed();
    return model.isEmpty() ? QStringLiteral("PC") : model;
}

// --- inside the handler: async-signal-safe calls only -------------------------------------

// The decimal digits of a number, zero-padded to at least `width` (at most 24), built on the
// stack: the crash path may not allocate.
struct Digits {
    char data[25] = {};
    size_t at = 24;
    Digits(uint64_t value, int width) {
        do {
            data[--at] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 || 24 - at < size_t(width));
    }
    const char* text() const { return data + at; }
    size_t size() const { return 24 - at; }
};

// A small buffer in front of write(2).
struct Out {
    int fd = -1;
    char buffer[2048];
    size_t used = 0;

    void flush() {
        size_t done = 0;
        while (done < used) {
            const ssize_t n = ::write(fd, buffer + done, used - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        used = 0;
    }
    void put(const char* text, size_t size) {
        while (size > 0) {
            const size_t room = sizeof buffer - used;
            const size_t chunk = size < room ? size : room;
            std::memcpy(buffer + used, text, chunk);
            used += chunk;
            text += chunk;
            size -= chunk;
            if (used == sizeof buffer) flush();
        }
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put(const std::string& text) { put(text.data(), text.size()); }
    void number(uint64_t value, int width = 1) {
        const Digits digits(value, width);
        put(digits.text(), digits.size());
    }
};

// A fixed-size text built without allocation, for the file name.
struct FixedText {
    char data[4096];
    size_t used = 0;
    void put(const char* text) {
        while (*text && used + 1 < sizeof data)
            data[used++] = *text++;
        data[used] = 0;
    }
    void number(uint64_t value, int width) { put(Digits(value, width).text()); }
};

// "2026-12-16-105114" in UTC (civil date from the day count; gmtime is not safe here).
void appendUtcTime(FixedText& text, int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    text.number(uint64_t(year), 4);
    text.put("-");
    text.number(uint64_t(month), 2);
    text.put("-");
    text.number(uint64_t(day), 2);
    text.put("-");
    text.number(uint64_t(rest / 3600), 2);
    text.number(uint64_t(rest / 60 % 60), 2);
    text.number(uint64_t(rest % 60), 2);
}

const SignalText& textOf(int signal) {
    for (const SignalText& text : signalTexts) {
        if (text.signal == signal) return text;
    }
    return signalTexts[4];
}

void writeReport(int signal) {
    void* frames[maxFrames];
    const int frameCount = backtrace(frames, maxFrames);
    const Images* loaded = images.load();

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    FixedText path;
    path.put(prepared->folder.c_str());
    path.put("Stapelmaus-");
    appendUtcTime(path, now.tv_sec);
    path.put("-");
    path.number(uint64_t(getpid()), 1);
    path.put(".ips");

    // The folder exists only once there is a report; mkdir and chmod are safe in a signal
    // handler. A folder made here gets its mode outright, whatever the umask took.
    for (const std::string& folder : prepared->folders)
        if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    Out out;
    out.fd = ::open(path.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out.fd < 0) return;
    fchmod(out.fd, 0600);

    const SignalText& text = textOf(signal);
    out.put(prepared->header);
    out.put(R"({"exception":{"type":")");
    out.put(text.exception);
    out.put(R"(","signal":")");
    out.put(text.name);
    out.put(R"("},"termination":{"namespace":"SIGNAL","code":)");
    out.number(uint64_t(signal));
    out.put(R"(,"indicator":")");
    out.put(text.indicator);
    out.put(": ");
    out.number(uint64_t(signal));
    out.put("\"}");
    if (haveReason.load()) {
        out.put(R"(,"asi":{"Stapelmaus":[)");
        out.put(reason);
        out.put("]}");
    }
    out.put(",");
    out.put(prepared->device);
    if (loaded) {
        out.put(",");
        out.put(loaded->json);
    }
    out.put(R"(,"faultingThread":0,"threads":[{"triggered":true,"frames":[)");
    for (int i = 0; i < frameCount; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        if (i > 0) out.put(",");
        out.put("{");
        bool named = false;
        if (loaded) {
            for (const ImageRange& range : loaded->ranges) {
                if (address < range.start || address >= range.end) continue;
                out.put(R"("imageIndex":)");
                out.number(uint64_t(range.index));
                out.put(R"(,"imageOffset":)");
                out.number(uint64_t(address - range.base));
                named = true;
                break;
            }
        }
        if (!named) {
            out.put(R"("address":)");
            out.number(uint64_t(address));
        }
        out.put("}");
    }
    out.put("]}]}\n");
    out.flush();
    ::close(out.fd);
}

void onFatalSignal(int signal, siginfo_t*, void*) {
    if (!handling.exchange(true) && prepared) writeReport(signal);
    // The handler was reset to the default action on entry; raised again, the signal ends
    // the process as soon as this handler returns.
    raise(signal);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) rememberReason(message);
    if (previousMessageHandler) {
        previousMessageHandler(type, context, message);
    } else {
        const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

void onTerminate() {
    QString type = QStringLiteral("unbekannt");
    if (const std::type_info* info = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* readable = abi::__cxa_demangle(info->name(), nullptr, nullptr, &status);
        type = QString::fromUtf8(status == 0 && readable ? readable : info->name());
        std::free(readable);
    }
    // Only the type: an exception's text may carry an order or a customer.
    rememberReason(QStringLiteral("Unbehandelte Ausnahme: ") + type);
    if (previousTerminate) previousTerminate();
    std::abort();
}

} // namespace

namespace CrashWriter {

void refreshImages() {
    std::pair<QJsonArray, std::vector<ImageRange>> list;
    dl_iterate_phdr(collectImage, &list);
    auto* fresh = new Images;
    QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("usedImages"), list.first}})
                          .toJson(QJsonDocument::Compact);
    fresh->json = json.mid(1, json.size() - 2).toStdString();
    fresh->ranges = std::move(list.second);
    // The list before stays allocated: a handler running right now may still read it.
    images.store(fresh);
}

void install(const QString& version) {
    if (prepared) return;
    // The first backtrace loads the unwinder; a handler must not be the one to do that.
    void* warmUp[2];
    backtrace(warmUp, 2);

    auto* ready = new Prepared;
    const QString folder = QDir::cleanPath(CrashReports::folder());
    ready->folder = QFile::encodeName(folder).toStdString() + '/';
    for (qsizetype slash = folder.indexOf(u'/', 1); slash > 0;
         slash = folder.indexOf(u'/', slash + 1))
        ready->folders.push_back(QFile::encodeName(folder.left(slash)).toStdString());
    ready->folders.push_back(QFile::encodeName(folder).toStdString());
    const QJsonObject header{
        {QStringLiteral("bundleID"), CrashReports::appIdentifier},
        {QStringLiteral("app_version"), version},
        {QStringLiteral("build_version"), version},
        {QStringLiteral("os_version"), osVersion()},
        {QStringLiteral("incident_id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    ready->header = QJsonDocument(header).toJson(QJsonDocument::Compact).toStdString() + '\n';
    const QByteArray device =
        QJsonDocument(QJsonObject{
                          {QStringLiteral("modelCode"), deviceModel()},
                          {QStringLiteral("cpuType"), QSysInfo::currentCpuArchitecture()},
                      })
            .toJson(QJsonDocument::Compact);
    ready->device = device.mid(1, device.size() - 2).toStdString();
    prepared = ready;
    refreshImages();

    // Its own stack, so that a stack overflow can still be reported.
    const size_t stackSize = std::max<size_t>(size_t(SIGSTKSZ), 64 * 1024);
    stack_t stack{};
    alternateStack = std::malloc(stackSize);
    stack.ss_sp = alternateStack;
    stack.ss_size = stackSize;
    if (stack.ss_sp) sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const SignalText& text : signalTexts)
        sigaction(text.signal, &action, nullptr);

    previousTerminate = std::set_terminate(onTerminate);
    previousMessageHandler = qInstallMessageHandler(onMessage);
}

} // namespace CrashWriter
