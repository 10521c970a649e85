#pragma once

// Turns the receipt template's downloaded logo file into image bytes small enough for a
// receipt, off the UI thread, and keeps them until the file's size changes.

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tovix {

namespace async {
template <class T>
class Completer;
}

// The file's bytes when its longer side is at most 1200 pixels; otherwise scaled to 1200 on the
// longer side (each side at least 1 pixel) with smooth averaging and encoded as PNG. None when
// the file does not decode as an image.
std::optional<QByteArray> prepareReceiptLogo(const QString& path);

class ReceiptLogoLoader {
public:
    using Executor = std::function<QCoro::Task<std::optional<QByteArray>>(QString path)>;

    // `folder`: the only folder logos are read from (the downloaded logos' folder; the user's
    // documents folder when empty). `executor` runs prepareReceiptLogo; the background worker
    // when absent.
    explicit ReceiptLogoLoader(QString folder = {}, Executor executor = {});
    ~ReceiptLogoLoader();

    // The logo's bytes or none. Never throws.
    QCoro::Task<std::optional<QByteArray>> load(std::optional<QString> path);

private:
    struct Cached {
        QByteArray bytes;
        qint64 size = 0;
    };
    using Pending = async::Completer<std::optional<QByteArray>>;

    QCoro::Task<std::optional<QByteArray>> prepare(QString path, qint64 size);
    bool isInsideFolder(const QString& path) const;

    QString folder_;
    Executor executor_;
    QHash<QString, Cached> cache_;
    QHash<QString, std::shared_ptr<Pending>> inFlight_;
};

}  // namespace tovix
