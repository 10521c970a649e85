/*
 * Runs the built demo server as a separate process and checks it from outside: through its command
 * line, its output and HTTP. The first test lets it pick free ports, reads them from the lines it
 * prints, then asks for its state over the HTTP port. The second expects a bad option to end the
 * process by itself with an exit code and a message.
 */
#include "demo_fixture.h"

#include <QProcess>

namespace tovix::test {
namespace {

using namespace std::chrono_literals;

// The program as the run command starts it: "--port 0" takes a free port and prints it; so does
// the label scale's "--label-scale-port 0".
TEST(DemoServerProcess, PrintsItsFreePortsAndAnswersWithTheCatalogueSizeAsked) {
    QProcess process;
    process.start(QStringLiteral(TOVIX_DEMO_SERVER_BIN),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fiscal-port"), QStringLiteral("0"),
                   QStringLiteral("--label-scale-port"), QStringLiteral("0"), QStringLiteral("--products"), QStringLiteral("25"), QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray out;
    // Output arrives in pieces, so each poll appends to what came before; one read could stop in
    // the middle of a line.
    ASSERT_TRUE(waitUntil([&] {
        out += process.readAllStandardOutput();
        return out.contains("label_scale_port=") && out.count('\n') >= 3;
    },
                          15s))
        << out.toStdString();
    int port = 0, fiscal = 0, labelScale = 0;
    for (const QByteArray& line : out.split('\n')) {
        // Matching at the line start keeps "fiscal_port=" from being taken for "port=". toInt
        // gives 0 for text that is no number, so the checks below catch a missing port and an
        // unreadable one alike.
        if (line.startsWith("port=")) port = line.mid(5).toInt();
        if (line.startsWith("fiscal_port=")) fiscal = line.mid(12).toInt();
        if (line.startsWith("label_scale_port=")) labelScale = line.mid(17).toInt();
    }
    ASSERT_GT(port, 0);
    ASSERT_GT(fiscal, 0);
    ASSERT_GT(labelScale, 0);
    EXPECT_NE(port, fiscal);

    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/demo/state").arg(port))));
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }, 10s));
    const QByteArray body = reply->readAll();
    const Json state = Json::parse(body.toStdString(), nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << body.toStdString();
    EXPECT_EQ(state["counts"]["products"], 25);
    EXPECT_EQ(state["counts"]["users"], 4);
    EXPECT_EQ(state["counts"]["cash_boxes"], 3);
    EXPECT_EQ(state["label_scale"]["port"], labelScale);
    EXPECT_TRUE(state["label_scale"]["rows"].empty());
    reply->deleteLater();

    process.terminate();
    EXPECT_TRUE(process.waitForFinished(10000));
}

TEST(DemoServerProcess, RefusesAnOutOfRangeOption) {
    QProcess process;
    process.start(QStringLiteral(TOVIX_DEMO_SERVER_BIN), {QStringLiteral("--port"), QStringLiteral("70000")});
    ASSERT_TRUE(process.waitForFinished(10000));
    // 70000 lies above 65535, the highest TCP port.
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("--port"));
}

}  // namespace
}  // namespace tovix::test
