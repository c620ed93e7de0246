#include "store/StaleTemporaries.h"

#include "model/SafeFile.h"
#include "store/Log.h"

#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace StaleTemporaries {

bool isTemporaryName(const QString& name) {
    // The random part's six characters follow a "." or "schreibt-": most names (a year's
    // labels among them) are passed over before the pattern is tried.
    if (name.size() < 8 || (name[name.size() - 7] != u'.' && name[name.size() - 7] != u'-'))
        return false;
    // What the application writes whole: its JSON files, the history's tail, label PDFs, and
    // the copies it keeps aside of them ("<name>.unlesbar-<time>", "<name>.geändert-<time>").
    static const QRegularExpression form(
        QStringLiteral(R"(^.+\.(json|jsonl|pdf)(\.(unlesbar|geändert)-\d{8}-\d{6}(-\d+)?)?\.)"
                       R"((schreibt-)?([A-Za-z0-9]{6})$)"));
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch()) return false;
    // Named as a temporary: nobody else names a file so.
    if (match.hasCaptured(5)) return true;
    // Written before temporaries were named so, the random part alone follows the file's name:
    // a word the seller may have put there by hand ("journal.json.backup") is no random name.
    const QString tail = match.captured(6);
    const bool word =
        std::all_of(tail.cbegin(), tail.cend(), [](QChar c) { return c.isLetter(); }) &&
        (tail == tail.toLower() || tail == tail.toUpper());
    return !word;
}

namespace {

int removeIn(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const QString name = SafeFile::decodeName(QByteArray::fromStdString(it->path().filename()));
        if (!isTemporaryName(name)) continue;
        std::error_code statError;
        // A link is judged by itself, never by what it points to.
        if (!std::filesystem::is_regular_file(it->symlink_status(statError)) || statError) continue;
        std::error_code removeError;
        if (std::filesystem::remove(it->path(), removeError)) {
            ++removed;
            log(QStringLiteral("Rest eines abgebrochenen Speicherns entfernt: ") +
                SafeFile::decodeName(QByteArray::fromStdString(it->path().native())));
        }
    }
    return removed;
}

} // namespace

int remove(const QString& dataFolder) {
    const std::filesystem::path folder(SafeFile::encodeName(dataFolder).toStdString());
    return removeIn(folder) + removeIn(folder / "labels");
}

} // namespace StaleTemporaries
