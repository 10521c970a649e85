#pragma once

// One function per resource family adds its routes.

#include "server/demo_server.h"

class QImage;

namespace tovix::demo {

void addAuthRoutes(Router& r, DemoContext& c);
void addUsersRoutes(Router& r, DemoContext& c);
void addShopsRoutes(Router& r, DemoContext& c);
void addCashboxRoutes(Router& r, DemoContext& c);
void addCompanyRoutes(Router& r, DemoContext& c);
void addCustomersRoutes(Router& r, DemoContext& c);
void addDebtsRoutes(Router& r, DemoContext& c);
void addServiceRoutes(Router& r, DemoContext& c);
void addOrdersRoutes(Router& r, DemoContext& c);
void addProductsRoutes(Router& r, DemoContext& c);
// The classifier snapshot: its descriptor under the API, the file at "/demo-storage/gs1/..." and
// its controls under "/demo/gs1/...", with the feature flag it needs at "/flags/frontend".
void addGs1SnapshotRoutes(Router& api, Router& root, DemoContext& c);
// The desktop updater: the remote configuration document at "/demo-config/remote", release feeds
// and packages under "/demo-updates/...", the legacy version document, controls under "/demo/update/...".
void addUpdateRoutes(Router& root, DemoContext& c);
// "/demo/...": state and faults.
void addInspectionRoutes(Router& r, DemoContext& c);
// Chunk files of the cache bootstraps ("/cache/<kind>/<n>").
void addChunkRoutes(Router& r, DemoContext& c);
// The fiscal service: its own port at "/v1/send-epos", and "/epos/uzpos" on the main port.
void addFiscalRoutes(Router& r, DemoContext& c, const QString& path);

// The payment precheck of an order the service holds.
DemoResponse precheckOrder(DemoContext& c, const DemoRequest& req);

// Shared helpers of the route files.
// Whether the user's permission tree holds the slug as active.
bool userHasPermission(const DemoStore& store, const QString& userId, const char* slug);
QString qtext(const Json& j, const char* key);
// The image as PNG bytes (the pictures the server draws itself).
QByteArray pngOf(const QImage& image);
Json listPage(const QList<Json>& items, int page, int limit);
// The same page as JSON text, each item written from the list as it stands: a page of a shop's
// history is megabytes, and copying it before writing it took most of a chunk's time.
QByteArray listPageText(const QList<Json>& items, int page, int limit);
// The same over rows held elsewhere: only the page's rows are copied.
Json listPage(const QList<const Json*>& items, int page, int limit);
// The start of a "Range: bytes=<start>-" request; none for any other range or none at all.
std::optional<qint64> requestedRangeStart(const DemoRequest& req);
// The bytes from `start` on (206), all of them without a start (200), or 416 past the end; with
// "Accept-Ranges" on the first two.
DemoResponse rangedBytes(const QByteArray& bytes, std::optional<qint64> start);
// A correlation id for an answer that follows on the websocket.
QString newCorrelationId();

// Records per chunk file of the order and product cache bootstraps.
inline constexpr int kCacheChunkSize = 1000;
Json* findProduct(DemoStore& store, const QString& id);
// Stock of a shop moves by the sold (negative) or received (positive) quantity.
void moveStock(Json& product, const QString& shopId, double delta);
// The chunk list of a cache bootstrap, pushed on the websocket.
Json chunkList(DemoContext& c, const char* kind, qsizetype total, const QString& unionId);

}  // namespace tovix::demo
