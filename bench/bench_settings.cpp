// The settings window's long lists, from the seller's click to the repainted pane. Goals:
// the article-data pane with 2,000 SKUs and the learned-rules pane with 1,000 combinations
// open in under 150 ms; a keystroke in one of their fields takes under 16 ms.
#include "store/StoreFixture.h"
#include "ui/settings/SettingsView.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

double seconds(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// 400 orders of five articles each: 2,000 SKUs.
QList<Order> orders() {
    QList<Order> list;
    for (int o = 0; o < 400; ++o) {
        Order order;
        order.id = 1000 + o;
        for (int i = 0; i < 5; ++i) {
            OrderItem item;
            item.qty = 1;
            item.sku = QStringLiteral("SKU-%1").arg(o * 5 + i);
            item.title = QStringLiteral("Lesezeichen aus Leder %1").arg(o * 5 + i);
            item.productId = 50000 + o * 5 + i;
            if (i % 2) item.grams = 12.5;
            order.items.append(item);
        }
        list.append(order);
    }
    return list;
}

void rules(Store& store) {
    QMap<QString, QString> learned;
    for (int i = 0; i < 1000; ++i)
        learned.insert(QStringLiteral("1xSKU-%1|2xWACHS-%2").arg(i).arg(i % 7),
                       QStringLiteral("1:%1").arg(10 + i % 20));
    // The demo mode's shipping products, as a load brings them (no keyring is asked).
    store.reload();
    while (store.products().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    store.setRules(learned);
    store.setPackagings(Packaging::legacyEnvelopes());
    settle();
}

// Opens the pane from another one in a shown settings window.
void open(benchmark::State& state, TempStore& files, SettingsPane pane) {
    SettingsView view(*files.store, {});
    view.show();
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        view.choose(SettingsPane::flow);
        settle();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        view.choose(pane);
        settle();
        view.repaint();
        state.SetIterationTime(seconds(begin));
    }
}

void BM_ItemDataOpen(benchmark::State& state) {
    TempStore files;
    files.make().setOrders(orders());
    open(state, files, SettingsPane::items);
}
BENCHMARK(BM_ItemDataOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RulesOpen(benchmark::State& state) {
    TempStore files;
    rules(files.make({QStringLiteral("--demo")}));
    open(state, files, SettingsPane::rules);
}
BENCHMARK(BM_RulesOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

// Types nine digits into a field and empties it again, each keystroke one iteration: each is
// stored, and the pane follows the store.
void typeInto(benchmark::State& state, SettingsView& view, QLineEdit* field) {
    field->setFocus();
    const QString digits = QStringLiteral("123456789");
    int at = 0;
    for (auto _ : state) {
        const bool emptying = at == digits.size();
        if (emptying) {
            state.PauseTiming();
            field->selectAll();
            state.ResumeTiming();
        }
        const auto begin = std::chrono::steady_clock::now();
        if (emptying) {
            QTest::keyClick(field, Qt::Key_Backspace);
            at = 0;
        } else {
            QTest::keyClick(field, digits[at++].toLatin1());
        }
        settle();
        view.repaint();
        state.SetIterationTime(seconds(begin));
    }
}

void BM_ItemDataKeystroke(benchmark::State& state) {
    TempStore files;
    files.make().setOrders(orders());
    SettingsView view(*files.store, {});
    view.show();
    view.choose(SettingsPane::items);
    settle();
    // An article row makes its fields once it has been shown.
    QWidget* row = view.findChild<QWidget*>(QStringLiteral("SKU-10"));
    QLineEdit* weight = nullptr;
    if (!QTest::qWaitFor([&] { return (weight = row->findChild<QLineEdit*>("weight")); })) {
        state.SkipWithError("the article row made no weight field");
        return;
    }
    typeInto(state, view, weight);
}
BENCHMARK(BM_ItemDataKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

// The learned-rules pane with 1,000 combinations in a shown settings window.
struct RulesWindow {
    TempStore files;
    std::unique_ptr<SettingsView> view;
    QLineEdit* search = nullptr;

    RulesWindow() {
        rules(files.make({QStringLiteral("--demo")}));
        view = std::make_unique<SettingsView>(*files.store, SettingsServices{});
        view->show();
        view->choose(SettingsPane::rules);
        settle();
        search = view->findChild<QLineEdit*>(QStringLiteral("search"));
    }
};

void BM_RulesKeystroke(benchmark::State& state) {
    RulesWindow window;
    typeInto(state, *window.view, window.search);
}
BENCHMARK(BM_RulesKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

// The keystroke that empties a search for a dozen combinations: all others come back.
void BM_RulesSearchEmptied(benchmark::State& state) {
    RulesWindow window;
    window.search->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClicks(window.search, QStringLiteral("SKU-12"));
        settle();
        window.search->selectAll();
        window.view->repaint();
        state.ResumeTiming();
        const auto begin = std::chrono::steady_clock::now();
        QTest::keyClick(window.search, Qt::Key_Backspace);
        settle();
        window.view->repaint();
        state.SetIterationTime(seconds(begin));
    }
}
BENCHMARK(BM_RulesSearchEmptied)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
