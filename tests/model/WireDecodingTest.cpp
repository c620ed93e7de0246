#include "model/Models.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray sample(const char* name) {
    QFile file(QStringLiteral(STAPELMAUS_SAMPLES_DIR "/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing sample " << name;
    return file.readAll();
}

} // namespace

TEST(WireDecoding, OrderSampleDecodes) {
    const auto answer = BillbeeJson::decode<ApiResult<BBOrder>>(sample("order-get.json"));
    ASSERT_TRUE(answer.data);
    EXPECT_EQ(answer.data->billBeeOrderId, 100000186018330);
}
