#include "core/utils/printer/receipt_logo_loader.h"

#include "core/async/background_worker.h"
#include "core/async/completer.h"
#include "core/services/logging/documents_folder.h"
#include "core/services/logging/log.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace tovix {

namespace {
constexpr int kMaxSide = 1200;
}

std::optional<QByteArray> prepareReceiptLogo(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    QImage image;
    if (!image.loadFromData(bytes) || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    const int larger = std::max(image.width(), image.height());
    if (larger <= kMaxSide) return bytes;
    const double scale = double(kMaxSide) / larger;
    const int width = std::max(1, int(std::lround(image.width() * scale)));
    const int height = std::max(1, int(std::lround(image.height() * scale)));
    const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!scaled.save(&buffer, "PNG")) return std::nullopt;
    return png;
}

ReceiptLogoLoader::ReceiptLogoLoader(QString folder, Executor executor)
    : folder_(std::move(folder)), executor_(std::move(executor)) {
    if (!executor_) {
        executor_ = [](QString path) { return async::BackgroundWorker::execute(&prepareReceiptLogo, std::move(path)); };
    }
}

ReceiptLogoLoader::~ReceiptLogoLoader() = default;

bool ReceiptLogoLoader::isInsideFolder(const QString& path) const {
    const QString folder = folder_.isEmpty() ? documentsFolder() : folder_;
    if (folder.isEmpty()) return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty()) return false;
    return file.startsWith(root + QLatin1Char('/')) && QFileInfo(file).isFile();
}

QCoro::Task<std::optional<QByteArray>> ReceiptLogoLoader::load(std::optional<QString> path) {
    if (!path || path->isEmpty()) co_return std::nullopt;
    auto* self = this;
    const QString key = *path;
    std::exception_ptr failure;
    try {
        const QFileInfo info(key);
        if (!info.exists()) {
            Log::i(QStringLiteral("[ReceiptLogo] file missing ") + key);
            co_return std::nullopt;
        }
        // Template data names the file: only logos inside the logo folder are read.
        if (!self->isInsideFolder(key)) throw std::runtime_error("the logo is outside the logo folder");
        const qint64 size = info.size();
        if (auto it = self->cache_.constFind(key); it != self->cache_.constEnd() && it->size == size) {
            co_return QByteArray(it->bytes);
        }
        if (auto pending = self->inFlight_.value(key)) {
            auto waiting = pending->wait();
            std::optional<QByteArray> shared = co_await waiting;
            co_return shared;
        }
        auto mine = std::make_shared<Pending>();
        self->inFlight_.insert(key, mine);
        std::optional<QByteArray> result;
        std::exception_ptr prepareFailure;
        try {
            auto preparing = self->prepare(key, size);
            result = co_await std::move(preparing);
        } catch (...) {
            prepareFailure = std::current_exception();
        }
        if (self->inFlight_.value(key) == mine) self->inFlight_.remove(key);
        if (prepareFailure) {
            mine->complete(std::nullopt);
            std::rethrow_exception(prepareFailure);
        }
        mine->complete(result);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::w(QStringLiteral("[ReceiptLogo] skipped ") + key, LogError(failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> ReceiptLogoLoader::prepare(QString path, qint64 size) {
    auto* self = this;
    auto running = executor_(path);
    std::optional<QByteArray> bytes = co_await std::move(running);
    if (!bytes) {
        Log::w(QStringLiteral("[ReceiptLogo] decode failed ") + path);
        co_return std::nullopt;
    }
    self->cache_.insert(path, Cached{*bytes, size});
    co_return bytes;
}

}  // namespace tovix
