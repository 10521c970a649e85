// Network images through the image cache against a local HTTP server, and the gift card code
// entry.

#include "core/shared_ui/buttons/cached_network_image.h"
#include "core/shared_ui/buttons/custom_button.h"
#include "core/shared_ui/dialogs/add_gift_card.h"
#include "core/shared_ui/fields/custom_text_field.h"

#include "coro_test.h"
#include "fake_http_server.h"
#include "kit_fixture.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace tovix {
namespace {

using namespace std::chrono_literals;
using Phase = CustomCachedNetworkImage::Phase;

QByteArray png(QColor color) { return tovix::test::pngBytes({8, 8}, color); }

// Each test gets its own cache folder and its own server, so request counts start at zero and a
// picture stored by one test can't satisfy the next.
class CachedImageTest : public test::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(cacheDir.isValid());
        // The cache gets a subfolder, not the temporary folder itself, so a file can lie inside
        // cacheDir and still be outside the cache. The test on local paths creates this subfolder
        // itself before it saves into it.
        ImageCache::instance().setFolder(cacheDir.filePath("images"));
        ASSERT_TRUE(server.start());
        server.on("GET", "/p.png", [](const test::RecordedRequest&) { return test::FakeResponse::text(png(Qt::red), 200, "image/png"); });
        // Status and content type both claim a picture, so only decoding the bytes can show that
        // this is none.
        server.on("GET", "/broken.png", [](const test::RecordedRequest&) { return test::FakeResponse::text("not a picture", 200, "image/png"); });
    }
    void TearDown() override {
        // The cache is one shared instance that outlives the fixture, while cacheDir is deleted
        // with it. The folder is therefore unset here, before the directory goes away.
        ImageCache::instance().setFolder({});
        KitTest::TearDown();
    }
    // True as soon as loading has ended, whether in a picture or in the placeholder, so callers
    // still have to check which phase was reached.
    static bool settles(CustomCachedNetworkImage* image) {
        return test::waitUntil([image] { return image->phase() != Phase::loading; });
    }
    QTemporaryDir cacheDir;
    test::FakeHttpServer server;
};

TEST_F(CachedImageTest, WebImagesAreFetchedOnceAndThenReadFromTheCache) {
    const QString url = server.baseUrl() + "/p.png";
    // The window is the parent and deletes the widget. The phase is read straight after
    // construction, before the test waits on events, which is why it still has to be loading.
    auto* first = new CustomCachedNetworkImage(url, 64, 48, 24, window.get());
    EXPECT_EQ(first->phase(), Phase::loading);
    ASSERT_TRUE(settles(first));
    EXPECT_EQ(first->phase(), Phase::image);
    EXPECT_EQ(server.countOf("GET", "/p.png"), 1);
    const QString file = ImageCache::instance().fileFor(url);
    EXPECT_TRUE(QFileInfo(file).absoluteFilePath().startsWith(cacheDir.filePath("images")));
    EXPECT_TRUE(QFile::exists(file));

    auto* second = new CustomCachedNetworkImage(url, 64, 48, 24, window.get());
    ASSERT_TRUE(settles(second));
    EXPECT_EQ(second->phase(), Phase::image);
    EXPECT_EQ(server.countOf("GET", "/p.png"), 1);  // from the cache folder

    // A failed or undecodable download shows the placeholder and stores nothing.
    for (const QString path : {"/missing.png", "/broken.png"}) {
        // No handler is registered for /missing.png, while /broken.png answers 200 with bytes that
        // don't decode; both have to end the same way.
        auto* bad = new CustomCachedNetworkImage(server.baseUrl() + path, 64, 48, 24, window.get());
        ASSERT_TRUE(settles(bad));
        EXPECT_EQ(bad->phase(), Phase::placeholder) << path.toStdString();
        EXPECT_FALSE(QFile::exists(ImageCache::instance().fileFor(server.baseUrl() + path)));
    }
}

TEST_F(CachedImageTest, LocalPathsOutsideTheCacheFolderAreNeverOpened) {
    // A picture that exists, but outside the cache folder.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("outside.png");
    // The pixels are left unset, since the cases need only a file that exists and decodes.
    QImage(4, 4, QImage::Format_ARGB32).save(outside);
    QDir().mkpath(cacheDir.filePath("images"));
    const QString inside = cacheDir.filePath("images/inside.png");
    QImage(4, 4, QImage::Format_ARGB32).save(inside);

    struct Case {
        QString path;
        Phase phase;
    };
    const Case cases[] = {
        {inside, Phase::image},
        {outside, Phase::placeholder},
        {cacheDir.filePath("images/../../") + QFileInfo(outside).fileName(), Phase::placeholder},
        {"\\\\server\\share\\p.png", Phase::placeholder},
        {"file://" + outside, Phase::placeholder},
    };
    for (const auto& c : cases) {
        auto* image = new CustomCachedNetworkImage(c.path, 32, 32, 24, window.get());
        // The spy is attached after the constructor has run, so the wait below holds only if the
        // phase changes later, from the event loop. A change made inside the constructor would go
        // unseen and the wait would time out.
        QSignalSpy phases(image, &CustomCachedNetworkImage::phaseChanged);
        ASSERT_TRUE(test::waitUntil([&] { return !phases.isEmpty(); })) << c.path.toStdString();
        EXPECT_EQ(image->phase(), c.phase) << c.path.toStdString();
    }
    // A refused path must not turn into a download either: the local server has seen no request at
    // all.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CachedImageTest, AnEmptyPathIsNotClickable) {
    auto* empty = new CustomCachedNetworkImage("", 32, 32, 24, window.get());
    auto* full = new CustomCachedNetworkImage(server.baseUrl() + "/p.png", 32, 32, 24, window.get());
    // Both widgets are 32 wide and start in the window's corner; the move by 100 keeps them from
    // overlapping.
    full->move(100, 0);
    showWindow();
    EXPECT_EQ(empty->phase(), Phase::placeholder);
    QSignalSpy emptyTaps(empty, &CustomCachedNetworkImage::tapped);
    QSignalSpy fullTaps(full, &CustomCachedNetworkImage::tapped);
    QTest::mouseClick(empty, Qt::LeftButton);
    // Nothing waits for this picture to load, so the tap has to count whatever phase it is in.
    QTest::mouseClick(full, Qt::LeftButton);
    EXPECT_TRUE(emptyTaps.isEmpty());
    EXPECT_EQ(fullTaps.size(), 1);
}

class GiftCardTest : public test::KitTest {};

TEST_F(GiftCardTest, BlanksKeepAddOffAndTheCodeGoesOutAsTyped) {
    QDialog host(window.get());
    auto* body = new AddGiftCard(false, &host);
    // The dialog has no layout here, so body and host are given the same size by hand.
    body->resize(768, 320);
    host.resize(768, 320);
    host.show();
    // hasFocus() holds only in the active window, so the dialog is activated before the wait for
    // the focus.
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(test::waitUntil([&] { return body->field()->input()->hasFocus(); }));  // focused on open
    QSignalSpy added(body, &AddGiftCard::added);

    EXPECT_TRUE(body->addButton()->isDisabledLook());
    QTest::keyClicks(body->field()->input(), "   ");
    EXPECT_TRUE(body->addButton()->isDisabledLook());
    // Return and the button are two ways to send the code, and with three blanks in the field
    // neither may emit added.
    QTest::keyClick(body->field()->input(), Qt::Key_Return);
    QTest::mouseClick(body->addButton(), Qt::LeftButton);
    EXPECT_TRUE(added.isEmpty());

    // The three blanks are still in the field, so these keys make it "   GC-77 ". Blanks count for
    // nothing when deciding whether there is a code, yet the signal carries them untrimmed.
    QTest::keyClicks(body->field()->input(), "GC-77 ");
    EXPECT_FALSE(body->addButton()->isDisabledLook());
    QTest::keyClick(body->field()->input(), Qt::Key_Return);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().first().toString(), "   GC-77 ");

    body->setLoading(true);
    QTest::mouseClick(body->addButton(), Qt::LeftButton);
    EXPECT_EQ(added.size(), 1);  // the spinner ignores clicks
    body->setLoading(false);
    // The code is still in the field after loading ends, so the same text goes out again and the
    // count rises from 1 to 2.
    QTest::mouseClick(body->addButton(), Qt::LeftButton);
    EXPECT_EQ(added.size(), 2);

    // The back button is found by its object name, so renaming it there means renaming it here.
    QTest::mouseClick(body->findChild<QWidget*>("giftCardBack"), Qt::LeftButton);
    EXPECT_EQ(host.result(), int(QDialog::Rejected));
}

}  // namespace
}  // namespace tovix
