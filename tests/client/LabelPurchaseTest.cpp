/*
 * Checks what the client makes of a label purchase: a bought label, a refusal or an unclear
 * purchase that may have gone through. FakeBillbee stands in for the service; a test sets its
 * answer for the purchase path, runs buyLabel and compares the label or the seller's German
 * message. The fake's list of requests then shows how often a purchase was really sent. That count
 * matters because a repeated purchase could buy a second label, so failures are handed to the
 * seller instead of being retried. Settings, client, credentials and log capture come from the
 * ClientTest fixture.
 */
#include "ClientTestSupport.h"
#include "model/Json.h"

#include <iterator>

using fake::Reply;

namespace {

const QString purchasePath = QStringLiteral("/shipment/shipwithlabel");
// Sixteen bytes, which Base64 turns into 24 characters with padding at the end; the tests expect
// exactly these bytes back as the PDF.
const QByteArray pdfBase64 = QByteArray("%PDF-1.4\n%label\n").toBase64();

// The complete text for a connection lost during a purchase, with the cause in brackets. The tests
// that know the exact cause compare against the whole of it.
QString purchaseMessage(const QString& description) {
    return "Verbindung beim Label-Kauf abgebrochen (" + description +
           "). Bitte in Billbee prüfen, ob das Label schon erzeugt wurde, bevor du es erneut "
           "versuchst.";
}

} // namespace

class LabelPurchaseTest : public ClientTest {
protected:
    // A product with ids beyond a double's exact range, as real providers have them.
    ShippingProduct product{20000000000012103, 20000000000083776, "Paket", "DHL Express"};
};

TEST_F(LabelPurchaseTest, SendsOnePurchaseWithExactIdsAndTheShippedFlag) {
    // One answer set this way serves both purchases of the loop; enqueue, used further down,
    // supplies a single reply ahead of it.
    fake.answer("POST", purchasePath,
                Reply::json(R"({"Data":{"LabelDataPdf":")" + pdfBase64 +
                            R"(","ShippingId":123456789,"Carrier":"DHL"}})"));
    for (bool markShipped : {true, false}) {
        const auto bought =
            run(client.buyLabel(100000186018330, product, markShipped, credentials));
        EXPECT_EQ(bought.pdf, "%PDF-1.4\n%label\n");
        // The service sends the shipment id as a number here and as a string in other tests; the
        // label holds it as text either way.
        EXPECT_EQ(bought.label.shippingId, "123456789");
        EXPECT_EQ(bought.label.carrier, "DHL");
        EXPECT_FALSE(bought.label.trackingUrl);
    }
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2);
    // The requests are listed in the order of sending, so index 0 is the purchase with markShipped
    // true and index 1 the one with false.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].method, "POST");
        const JsonValue body = Json::parse(requests[i].body);
        ASSERT_TRUE(body.isObject());
        // Exactly these four fields may be sent; an additional one would fail here.
        EXPECT_EQ(body.object()->size(), 4u);
        EXPECT_EQ(body.find(u"OrderId")->toInteger(), 100000186018330);
        // In this range doubles are 4 apart, so an id that passed through a double would arrive as
        // 20000000000012104 instead of 20000000000012103.
        EXPECT_EQ(body.find(u"ProviderId")->toInteger(), 20000000000012103);
        EXPECT_EQ(body.find(u"ProductId")->toInteger(), 20000000000083776);
        EXPECT_EQ(body.find(u"ChangeStateToSend")->toBool(), i == 0);
    }
}

TEST_F(LabelPurchaseTest, KeepsOnlyValidNonEmptyBase64AsTheLabel) {
    // The damaged labels hold a line break, a space, seven instead of eight characters, or a "*".
    // Qt's default Base64 decoding skips foreign characters and would still return bytes, so the
    // client has to decode strictly. The message follows from the rest of the answer: a named
    // shipment counts as bought, an error text is passed on, and a blank one such as " \n" gives
    // way to the standard sentence.
    const struct {
        QByteArray answer;
        QString message;
    } cases[] = {
        {R"({"Data":{"LabelDataPdf":""}})", "Billbee hat kein Label geliefert."},
        {R"({"Data":{"LabelDataPdf":""},"ErrorMessage":"Gewicht fehlt"})", "Gewicht fehlt"},
        {R"({"Data":{"LabelDataPdf":"JVBE\nRi0x"}})", "Billbee hat kein Label geliefert."},
        {R"({"Data":{"LabelDataPdf":"JVBE Ri0x"}})", "Billbee hat kein Label geliefert."},
        {R"({"Data":{"LabelDataPdf":"JVBERi0"}})", "Billbee hat kein Label geliefert."},
        {R"({"Data":{"LabelDataPdf":"JVBER*0x"}})", "Billbee hat kein Label geliefert."},
        // A shipment named without a usable label: bought, to be printed in the service.
        {R"({"Data":{"ShippingId":"1"}})",
         "Label ist gekauft (Sendung 1), aber Billbee hat keine brauchbare Label-Datei "
         "geliefert – bitte das Label in Billbee drucken. Hier wird nichts neu gekauft."},
        {R"({"Data":{"LabelDataPdf":42}})", "Billbee hat kein Label geliefert."},
        {R"({"ErrorMessage":"Kein Guthaben"})", "Kein Guthaben"},
        {R"({"ErrorMessage":""})", "Billbee hat kein Label geliefert."},
        {R"({"Data":{"LabelDataPdf":""},"ErrorMessage":" \n"})",
         "Billbee hat kein Label geliefert."},
        {R"({"Data":null})", "Billbee hat kein Label geliefert."},
        // The real error answer of a purchase, had it come with a success status: a refusal
        // that says what to change.
        {fake::sampleBytes("error-shipwithlabel-invalid-shipping-services.json"),
         "Billbee lehnt den Label-Kauf ab: Bitte einen Verpackungstyp auswählen. Nichts gekauft "
         "– bitte in Billbee beim Versandprodukt „" +
             product.shortName() + "“ einen Verpackungstyp festlegen, dann erneut versuchen."},
        {R"({"ErrorCode":2,"ErrorMessage":"Nein"})",
         "Billbee lehnt den Label-Kauf ab: Nein. Nichts gekauft."},
    };
    for (const auto& c : cases) {
        // Sets the answer anew for each row, so that the next purchase gets this row's body.
        fake.answer("POST", purchasePath, Reply::json(c.answer));
        EXPECT_EQ(errorOf(client.buyLabel(1, product, false, credentials)), c.message)
            << c.answer.constData();
    }

    // Here "Data" is a string where an object belongs. That is an answer of the wrong shape,
    // reported differently from a well-formed one without a label.
    fake.answer("POST", purchasePath, Reply::json(R"({"Data":"QUJD"})"));
    EXPECT_TRUE(errorOf(client.buyLabel(1, product, false, credentials))
                    .startsWith("Unerwartete Antwort von Billbee: "));
}

// Each answer, by its status and its body: a label it carries is the bought label whatever the
// status; a shipment it names is bought; a failure on the service's side, its internal error
// and codes it does not document as refusals may come after a carrier made the label; a
// refusal before any action buys nothing.
TEST_F(LabelPurchaseTest, EachAnswerIsABoughtLabelARefusalOrUnclear) {
    // The outcome shows in how buyLabel ends: it returns for bought, throws UnclearPurchaseError
    // for unclear and another AppError for refused.
    enum class Outcome { bought, refused, unclear };
    // Follows the actual error text, hence the leading space. It warns the seller not to buy again
    // before looking.
    const QString mayBeBought =
        " Das Label wurde vielleicht trotzdem gekauft – bitte in Billbee prüfen, ob es schon "
        "erzeugt wurde, bevor du es erneut versuchst.";
    const QString maintenance = client.maintenanceText();
    const QByteArray label =
        R"({"ErrorCode":0,"Data":{"LabelDataPdf":")" + pdfBase64 + R"(","ShippingId":"77"}})";
    // Used with three statuses. With 200 and 400 the purchase is unclear, though worded
    // differently; with 401 the rejected credentials decide and the code in the body no longer
    // counts.
    const QByteArray internalError = R"({"ErrorCode":8,"ErrorMessage":"Interner Fehler"})";
    // A named shipment outweighs both the status and the error code: even 404 with ErrorCode 2, a
    // refusal elsewhere, gives this text when a ShippingId is present.
    const QString namedOnly = "Label ist gekauft (Sendung 77), aber Billbee hat keine brauchbare "
                              "Label-Datei geliefert – bitte das Label in Billbee drucken. Hier "
                              "wird nichts neu gekauft.";
    // The rows show what takes precedence. A usable label wins even with status 500, then a named
    // shipment counts as bought. Without either, codes 3, 8 and 29 leave the purchase unclear
    // under status 200, while code 7 is a refusal. An answer wrongly taken for a refusal would
    // tell the seller that buying again is harmless.
    const struct {
        int status;
        QByteArray body;
        Outcome outcome;
        QString message;
    } cases[] = {
        {200, label, Outcome::bought, {}},
        {400, label, Outcome::bought, {}},
        {500, label, Outcome::bought, {}},
        {422, R"({"Data":{"ShippingId":"77"}})", Outcome::unclear, namedOnly},
        {404, R"({"ErrorCode":2,"Data":{"ShippingId":"77"}})", Outcome::unclear, namedOnly},
        {500, fake::sampleBytes("error-500-internal-error.json"), Outcome::unclear,
         "Billbee meldet: Der Objektverweis wurde nicht auf eine Objektinstanz festgelegt." +
             mayBeBought},
        {502, "", Outcome::unclear, maintenance + mayBeBought},
        {200, internalError, Outcome::unclear,
         "Billbee meldet Fehler 8: Interner Fehler." + mayBeBought},
        {400, internalError, Outcome::unclear, "Billbee meldet: Interner Fehler" + mayBeBought},
        // A code of other requests, and one the documentation does not name.
        {200, R"({"ErrorCode":3})", Outcome::unclear, "Billbee meldet Fehler 3." + mayBeBought},
        {200, R"({"ErrorCode":29,"ErrorMessage":"Neu"})", Outcome::unclear,
         "Billbee meldet Fehler 29: Neu." + mayBeBought},
        {200, R"({"ErrorCode":7,"ErrorMessage":"Nicht bezahlt"})", Outcome::refused,
         "Billbee lehnt den Label-Kauf ab: Nicht bezahlt. Nichts gekauft."},
        {400, fake::sampleBytes("error-shipwithlabel-invalid-shipping-services.json"),
         Outcome::refused, "Billbee meldet: Bitte einen Verpackungstyp auswählen"},
        {400, fake::sampleBytes("error-400-modelstate.json"), Outcome::refused,
         "Billbee meldet: Die Anforderung ist ungültig."},
        {401, internalError, Outcome::refused,
         "Billbee lehnt die Zugangsdaten ab (401). Bitte API-Key, Benutzername und API-Passwort "
         "in den Einstellungen prüfen."},
        {429, "", Outcome::refused,
         "Billbee bittet, kurz zu warten (zu viele Anfragen). Bitte gleich erneut versuchen."},
    };
    for (const auto& c : cases) {
        // Puts status and body into the failure messages of this pass, since the expectations
        // below do not name their row.
        SCOPED_TRACE(QString::number(c.status).toStdString() + " " + c.body.toStdString());
        fake.answer("POST", purchasePath, Reply::json(c.body, c.status));
        // Handlers are tried in order, so the one for an unclear purchase has to stand before the
        // general AppError one.
        try {
            const PurchasedLabel bought = run(client.buyLabel(1, product, true, credentials));
            // Reached only when nothing was thrown, so a row that expects a refusal or an unclear
            // purchase fails here.
            EXPECT_EQ(c.outcome, Outcome::bought);
            EXPECT_EQ(bought.pdf, "%PDF-1.4\n%label\n");
            EXPECT_EQ(bought.label.shippingId, "77");
        } catch (const UnclearPurchaseError& error) {
            EXPECT_EQ(c.outcome, Outcome::unclear);
            EXPECT_EQ(error.message, c.message);
            // What the answer named of the shipment stays with it.
            if (c.message == namedOnly) {
                // The label is optional in the error, so its presence is asserted before it is
                // read.
                ASSERT_TRUE(error.label);
                EXPECT_EQ(error.label->shippingId, "77");
            }
        } catch (const AppError& error) {
            EXPECT_EQ(c.outcome, Outcome::refused);
            EXPECT_EQ(error.message, c.message);
        }
    }
    // One request per row: not even the 500 and 502 answers led to a second attempt.
    EXPECT_EQ(fake.requests().size(), std::size(cases));
}

// A purchase that could not even connect never reached the service: it is no unclear purchase,
// and the seller hears that the network is missing.
TEST_F(LabelPurchaseTest, APurchaseThatFoundNoConnectionWasNotSent) {
    BillbeeSettings closed = fake.settings();
    {
        // This server has a real address for a moment and is gone at the end of the block. The
        // copied settings then point to a port where nobody listens, so the connection is refused
        // at once instead of timing out.
        fake::FakeBillbee gone;
        closed.baseUrl = gone.baseUrl();
    }
    client.setSettings(closed);
    try {
        run(client.buyLabel(1, product, true, credentials));
        ADD_FAILURE() << "no error";
    } catch (const UnclearPurchaseError& error) {
        // An unclear result would send the seller looking for a label that cannot exist, as the
        // request did not leave.
        ADD_FAILURE() << "unclear: " << error.what();
    } catch (const AppError& error) {
        // A refused connection needs a network: Billbee is not reachable.
        EXPECT_EQ(error.message, client.maintenanceText());
    }
}

TEST_F(LabelPurchaseTest, ALabelWinsOverAnErrorMessageBesideIt) {
    fake.answer("POST", purchasePath,
                Reply::json(R"({"ErrorMessage":"Hinweis","Data":{"LabelDataPdf":"QUJD"}})"));
    // The text "Hinweis" alone would be reported as an error; next to a usable label it does not
    // stop the purchase from succeeding.
    EXPECT_EQ(run(client.buyLabel(1, product, true, credentials)).pdf, "ABC");
}

TEST_F(LabelPurchaseTest, TheSampleAnswerIsAcceptedWithItsPlaceholderBytes) {
    // The sample's "LabelDataPdf" is the placeholder "data": valid Base64 of three bytes that
    // are no PDF. The bytes are not examined, so it counts as a label.
    fake.answer("POST", purchasePath, Reply::sample("shipwithlabel-response.json"));
    const auto bought = run(client.buyLabel(1234, product, false, credentials));
    EXPECT_EQ(bought.pdf, QByteArray::fromBase64("data"));
    EXPECT_EQ(bought.label.shippingId, "shipping id");
    EXPECT_EQ(bought.label.trackingUrl, "tracking url");
    // The date is handed on as the service wrote it, without being parsed.
    EXPECT_EQ(bought.label.shippingDate, "2022-08-10T00:00:00");
}

TEST_F(LabelPurchaseTest, AFailingStatusIsReportedAndNeverRetried) {
    fake.answer("POST", purchasePath,
                Reply::sample("error-shipwithlabel-invalid-shipping-services.json", 400));
    // With status 400 the service's text follows "Billbee meldet:", while the same body under a
    // success status gets the longer refusal text with advice on the packaging type.
    EXPECT_EQ(errorOf(client.buyLabel(1, product, false, credentials)),
              "Billbee meldet: Bitte einen Verpackungstyp auswählen");
    // Refused for too many requests: Billbee asks to wait, for as long as it says.
    fake.answer("POST", purchasePath, Reply::json("", 429).header("Retry-After", "30"));
    // The 30 seconds come from the Retry-After header and go into the message; the client does not
    // wait and try again by itself.
    EXPECT_EQ(errorOf(client.buyLabel(1, product, false, credentials)),
              "Billbee bittet, kurz zu warten (zu viele Anfragen). Bitte in 30 Sekunden erneut "
              "versuchen.");
    fake.answer("POST", purchasePath, Reply::json(R"({"ErrorMessage":"Später"})", 429));
    // Without the header there is no number to name, so the text says "gleich"; the service's own
    // message is added at the end.
    EXPECT_EQ(errorOf(client.buyLabel(1, product, false, credentials)),
              "Billbee bittet, kurz zu warten (zu viele Anfragen). Bitte gleich erneut "
              "versuchen. Billbee meldet: Später");
    fake.answer("POST", purchasePath, Reply::json("", 503));
    EXPECT_TRUE(errorOf(client.buyLabel(1, product, false, credentials))
                    .startsWith("Billbee ist gerade nicht erreichbar"));
    // Four purchases made four requests, so neither the 429 nor the 503 answers were retried.
    EXPECT_EQ(fake.requests().size(), 4);
    // These failures reach the seller as messages and leave nothing in the log.
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(LabelPurchaseTest, ALostConnectionSendsTheSellerToBillbeeFirst) {
    // The answer would carry a valid label, but the connection breaks before it is complete. The
    // purchase has reached the service by then, so the label may exist.
    fake.answer("POST", purchasePath,
                Reply::json(R"({"Data":{"LabelDataPdf":")" + pdfBase64 + R"("}})").cutOff());
    const QString message = errorOf(client.buyLabel(1, product, false, credentials));
    // The cause in the brackets is not fixed here, so just the text around it is compared.
    EXPECT_TRUE(message.startsWith("Verbindung beim Label-Kauf abgebrochen ("))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("). Bitte in Billbee prüfen, ob das Label schon erzeugt wurde, "
                                 "bevor du es erneut versuchst."));
    // Empty brackets would mean that the cause got lost.
    EXPECT_FALSE(message.contains("()"));
    EXPECT_EQ(fake.requests().size(), 1);
}

TEST_F(LabelPurchaseTest, AConnectionClosedAfterThePurchaseArrivedIsNeverSentAgain) {
    // The service reads the purchase and may have bought the label when the connection goes,
    // without a byte of answer; a label is waiting for any request sent after it.
    fake.enqueue("POST", purchasePath, Reply::droppedConnection());
    fake.answer("POST", purchasePath,
                Reply::json(R"({"Data":{"LabelDataPdf":")" + pdfBase64 + R"("}})"));
    // A second request would receive the waiting label and succeed, so getting this error already
    // speaks against a silent repeat; the count below confirms it.
    EXPECT_EQ(errorOf(client.buyLabel(1, product, false, credentials)),
              purchaseMessage("Verbindung ohne Antwort geschlossen"));
    EXPECT_EQ(fake.requests().size(), 1);
}

class SlowLabelTest : public LabelPurchaseTest {
protected:
    // The short limit of 300 lets the first purchase time out long before the fake's answer, which
    // is held back by 30000.
    SlowLabelTest() { client.setSettings(fake.settings(300)); }
};

TEST_F(SlowLabelTest, ATimeOutOrACancelDuringThePurchaseGetsThePurchaseMessage) {
    fake.answer("POST", purchasePath, Reply::json("{}").delayed(30000));
    EXPECT_EQ(errorOf(client.buyLabel(1, product, false, credentials)),
              purchaseMessage("Zeitüberschreitung: Billbee hat nicht rechtzeitig geantwortet"));

    // Now the limit lies above the answer's delay, so the cancel, not a timeout, ends the second
    // purchase.
    client.setSettings(fake.settings(60000));
    CancelToken token;
    // The purchase starts with the call and not when its result is awaited; the loop below relies
    // on this to see the request arrive.
    auto buying = client.buyLabel(1, product, false, credentials, token);
    // Counts to two because the timed-out purchase was the first. Cancelling before the request
    // has arrived could end in a plain cancellation instead of the purchase message, as the last
    // test shows.
    ASSERT_TRUE(spinUntil([&] { return fake.requests().size() >= 2; }));
    token.cancel();
    EXPECT_EQ(errorOf(std::move(buying)), purchaseMessage("Vorgang abgebrochen"));
    EXPECT_EQ(fake.requests().size(), 2);
}

TEST_F(LabelPurchaseTest, ACancelBeforeTheRequestLeavesBuysNothing) {
    fake.answer("POST", purchasePath, Reply::json(R"({"Data":{"LabelDataPdf":"QUJD"}})"));
    // At real speed, so that the second purchase surely still waits for its slot when the
    // token is cancelled.
    Billbee paced(fake.settings(), std::make_shared<Clock>(1.0));
    // Goes first and takes the slot, so the second purchase has to wait; it has no token and is
    // untouched by the cancel.
    auto first = paced.buyLabel(1, product, false, credentials);
    CancelToken token;
    auto waiting = paced.buyLabel(2, product, false, credentials, token);
    token.cancel();
    const auto cancelled = cancellationOf(std::move(waiting));
    ASSERT_TRUE(cancelled);
    // Tells the caller that the cancel came before anything was sent, so there is no purchase to
    // look up in Billbee.
    EXPECT_FALSE(cancelled->duringTransfer);
    EXPECT_EQ(run(std::move(first)).pdf, "ABC");
    // The one request belongs to the first purchase; order 2 was not sent.
    EXPECT_EQ(fake.requests().size(), 1);
}
