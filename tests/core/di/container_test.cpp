/*
 * Drives the dependency container through whole scope lives: a push runs a fill that registers
 * factories, lookups create objects, a drop disposes of them. Where order matters, the registered
 * objects write their names into a Journal, on construction and, through logDisposal, on disposal,
 * so that an order is compared as a plain string list. runTask runs the asynchronous pushes and
 * drops to their end and lets their exceptions reach the test. Registration belongs inside a fill
 * and an object must have been looked up, or built during the fill, before a drop disposes of it.
 */
#include "core/di/container.h"

#include "core/async/async.h"

#include "coro_test.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

namespace tovix::di {
namespace {

using test::runTask;

// A journal shared by the test objects: who was built and who was disposed, in order.
struct Journal {
    // One entry for each construction, so a factory that runs twice shows up twice.
    QStringList built;
    QStringList disposed;
};

// The derived types add nothing but a distinct type, since registrations are looked up by type.
// The journal is held by raw pointer; the tests declare it before the container, so it is
// destroyed after the container and outlives the objects still held there.
struct Named {
    // The journal gets the member, not the parameter n, which has already been moved from when the
    // body runs.
    Named(Journal& j, QString n) : journal(&j), name(std::move(n)) { journal->built << name; }
    Journal* journal;
    QString name;
};
struct Database : Named {
    using Named::Named;
};
struct Settings : Named {
    using Named::Named;
};
struct Client : Named {
    using Named::Named;
};
struct Engine : Named {
    using Named::Named;
};
struct Repository : Named {
    using Named::Named;
};

// Builds a disposal for any T that has a journal and a name. It needs no captures, because the
// object handed to it carries the pointer to its own journal.
template <class T>
Disposal<T> logDisposal() {
    return [](std::shared_ptr<T> o) { o->journal->disposed << o->name; };
}

// The four kinds of registration differ in when their factory runs: awaited and eager ones during
// the fill, a lazy one at its first lookup, a plain factory at each lookup. The journal therefore
// holds two names after the push and five at the end.
TEST(Container, LifetimesCreateAtTheirOwnTime) {
    Journal j;
    Container c;
    // The fill is a coroutine with captures by reference. Its closure is a temporary that lives to
    // the end of this statement, and runTask finishes the coroutine within it.
    runTask(c.pushScope(QStringLiteral("root"), [&](Container& c) -> QCoro::Task<void> {
        c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "settings"); });
        co_await c.awaited<Database>([&](Container&) -> QCoro::Task<std::shared_ptr<Database>> {
            // Makes the factory really suspend. Without the wait it would finish within the call,
            // and the order of database and engine would not show that the fill waits for the
            // awaited object.
            co_await async::delay(std::chrono::milliseconds(5));
            co_return std::make_shared<Database>(j, "database");
        });
        // The eager singleton sees the awaited one built before it.
        c.eager<Engine>([&](Container& c) {
            // Runs during the push, not at a later lookup, and thus checks the container while its
            // scope is still being filled.
            EXPECT_TRUE(c.isCreated<Database>());
            return std::make_shared<Engine>(j, "engine");
        });
        c.factory<Repository>([&](Container&) { return std::make_shared<Repository>(j, "repository"); });
    }));
    // Settings was registered first but is missing here: registering it lazily ran nothing.
    EXPECT_EQ(j.built, (QStringList{"database", "engine"}));
    EXPECT_FALSE(c.isCreated<Settings>());

    auto s1 = c.get<Settings>();
    auto s2 = c.get<Settings>();
    // Compares the pointers, so equality means one shared object and not two with the same name.
    EXPECT_EQ(s1, s2);
    EXPECT_TRUE(c.isCreated<Settings>());

    auto r1 = c.get<Repository>();
    auto r2 = c.get<Repository>();
    EXPECT_NE(r1, r2);
    // The container keeps no object from a factory, so this stays false even after two lookups.
    EXPECT_FALSE(c.isCreated<Repository>());
    EXPECT_EQ(j.built, (QStringList{"database", "engine", "settings", "repository", "repository"}));
}

// The types are first registered as Client, Settings, Engine, Database, Repository. Walking back
// gives gateway, skips the database, then gives socket, events and the two clients. The second
// client was registered after the settings but is still disposed after them, because its type
// keeps the place of its first registration.
TEST(Container, DropDisposesOnlyCreatedObjectsInReverseOrderOfRegistration) {
    Journal j;
    Container c;
    runTask(c.pushScope(QStringLiteral("session"), [&](Container& c) {
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "syncVersionDio"); },
                       {.name = "syncVersionDio", .dispose = logDisposal<Client>()});
        c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "events"); }, {.dispose = logDisposal<Settings>()});
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "sessionDio"); },
                       {.name = "sessionDio", .dispose = logDisposal<Client>()});
        c.lazy<Engine>([&](Container&) { return std::make_shared<Engine>(j, "socket"); }, {.dispose = logDisposal<Engine>()});
        // Has a disposal that would write to the journal, so the missing name shows that the
        // disposal was skipped and not merely silent.
        c.lazy<Database>([&](Container&) { return std::make_shared<Database>(j, "never looked up"); },
                         {.dispose = logDisposal<Database>()});
        // The gateway looks up the engine while it is being built. As the engine was registered
        // earlier, the reverse order disposes of the gateway first, while its dependency is still
        // undisposed.
        c.lazy<Repository>([&](Container& c) {
            c.get<Engine>();
            return std::make_shared<Repository>(j, "gateway");
        },
                           {.dispose = logDisposal<Repository>()});
        // Registered under the base type, which is a separate key: looking up Named does not find
        // a Client or a Settings.
        c.factory<Named>([&](Container&) { return std::make_shared<Named>(j, "factory"); });
    }));
    EXPECT_TRUE(j.built.isEmpty()) << "pushing a scope creates nothing";

    // Created in an order unlike the registration order.
    c.get<Settings>();
    // This second registration of the type is looked up before the first one. If disposal followed
    // creation order in reverse, sessionDio would come after syncVersionDio.
    c.get<Client>("sessionDio");
    c.get<Repository>();
    c.get<Client>("syncVersionDio");
    c.get<Named>();

    runTask(c.dropScope(QStringLiteral("session")));
    // Per type in reverse order of the type's first registration (the client type came first, so
    // its objects go last); within the client type the later name first. The database was never
    // created, the factory is never disposed.
    EXPECT_EQ(j.disposed, (QStringList{"gateway", "socket", "events", "sessionDio", "syncVersionDio"}));
    EXPECT_FALSE(c.hasScope(QStringLiteral("session")));
    EXPECT_FALSE(c.isRegistered<Settings>());
}

// Registered as a, plain, b. A pure reversal would give b, plain, a; the expected order is b, a,
// plain, because the named ones are reversed among themselves and the unnamed one goes last.
TEST(Container, UnnamedRegistrationIsDisposedAfterTheNamedOnesOfItsType) {
    Journal j;
    Container c;
    runTask(c.pushScope(QStringLiteral("s"), [&](Container& c) {
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "a"); }, {.name = "a", .dispose = logDisposal<Client>()});
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "plain"); }, {.dispose = logDisposal<Client>()});
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "b"); }, {.name = "b", .dispose = logDisposal<Client>()});
    }));
    // All three have to be looked up, since an object that was not created would be left out of
    // the disposals.
    c.get<Client>();
    c.get<Client>("a");
    c.get<Client>("b");
    runTask(c.dropScope(QStringLiteral("s")));
    EXPECT_EQ(j.disposed, (QStringList{"b", "a", "plain"}));
}

// A push either completes or leaves the container as it was: the new scope and its registrations
// are gone, objects built so far are disposed of, and the scope below is on top again with its
// registrations intact.
TEST(Container, FailedPushIsRolledBack) {
    Journal j;
    Container c;
    runTask(c.pushScope(QStringLiteral("root"), [&](Container& c) {
        c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "settings"); });
    }));

    EXPECT_THROW(runTask(c.pushScope(QStringLiteral("session"), [&](Container& c) {
                     // Built at once, so there is an object to dispose of when the fill throws
                     // further down. The lazy client next to it has none.
                     c.eager<Engine>([&](Container&) { return std::make_shared<Engine>(j, "engine"); },
                                     {.dispose = logDisposal<Engine>()});
                     c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "client"); },
                                    {.dispose = logDisposal<Client>()});
                     throw std::runtime_error("registration failed");
                 })),
                 std::runtime_error);
    // The client's disposal does not run, although it was registered before the failure, because
    // its factory never ran.
    EXPECT_EQ(j.disposed, QStringList{"engine"});
    EXPECT_FALSE(c.hasScope(QStringLiteral("session")));
    EXPECT_EQ(c.topScopeName(), QStringLiteral("root"));
    EXPECT_FALSE(c.isRegistered<Engine>());
    EXPECT_TRUE(c.isRegistered<Settings>());

    // An awaited factory that fails rolls back as well, and the next push works.
    EXPECT_THROW(runTask(c.pushScope(QStringLiteral("session"), [&](Container& c) -> QCoro::Task<void> {
                     co_await c.awaited<Database>([](Container&) -> QCoro::Task<std::shared_ptr<Database>> {
                         throw std::runtime_error("file is not a database");
                         // Not reached, but its presence makes the lambda a coroutine. The
                         // exception is then kept in the task and rethrown at the co_await,
                         // instead of leaving the call directly.
                         co_return std::shared_ptr<Database>();
                     });
                 })),
                 std::runtime_error);
    EXPECT_EQ(c.scopeCount(), 1);
    // The name of the failed scope can be used again, so the rollback left nothing behind under
    // it.
    runTask(c.pushScope(QStringLiteral("session"), [](Container&) {}));
    EXPECT_TRUE(c.hasScope(QStringLiteral("session")));
}

// The refusal is caught inside the outer fill. Left uncaught, it would fail the outer push as well
// and roll root back, and the final count would be 0 instead of 1.
TEST(Container, PushFromInsideAFillIsRefused) {
    Container c;
    bool refused = false;
    runTask(c.pushScope(QStringLiteral("root"), [&](Container& c) -> QCoro::Task<void> {
        try {
            // Both the call and the await stand inside the try, so the refusal is caught whichever
            // of them throws it.
            co_await c.pushScope(QStringLiteral("inner"), [](Container&) {});
        } catch (const ContainerError&) {
            refused = true;
        }
    }));
    EXPECT_TRUE(refused);
    EXPECT_EQ(c.scopeCount(), 1);
}

// Disposal runs client, engine, settings. The engine in the middle fails, so finding events in the
// journal proves that the drop went on to the rest.
TEST(Container, FailingDisposalIsLoggedAndTheDropCompletes) {
    test::LogCapture log;
    Journal j;
    Container c;
    runTask(c.pushScope(QStringLiteral("session"), [&](Container& c) {
        c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "events"); }, {.dispose = logDisposal<Settings>()});
        c.lazy<Engine>([&](Container&) { return std::make_shared<Engine>(j, "socket"); },
                       {.dispose = [](std::shared_ptr<Engine>) -> QCoro::Task<void> {
                           // The failure comes after a suspension, so it can be caught only by a
                           // drop that awaits the disposal's task.
                           co_await async::delay(std::chrono::milliseconds(1));
                           throw std::runtime_error("close failed");
                       }});
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "sessionDio"); }, {.dispose = logDisposal<Client>()});
    }));
    c.get<Settings>();
    c.get<Engine>();
    c.get<Client>();
    runTask(c.dropScope(QStringLiteral("session")));
    EXPECT_EQ(j.disposed, (QStringList{"sessionDio", "events"}));
    // The message contains the full type name with its namespaces, so moving or renaming Engine
    // changes the expected text.
    EXPECT_TRUE(log.contains(QStringLiteral("disposing tovix::di::(anonymous namespace)::Engine failed")));
    EXPECT_TRUE(log.contains(QStringLiteral("close failed")));
    EXPECT_EQ(c.scopeCount(), 0);
}

// Has one closing method that fails at once and one that finishes later, to cover both a plain and
// a coroutine member in disposeLogged.
struct Closable {
    void close() { throw std::runtime_error("disk I/O error"); }
    QCoro::Task<void> closeLater() {
        co_await async::delay(std::chrono::milliseconds(1));
        // Set after the wait, so a caller that did not await the task would find it still false.
        // The object must stay alive until then, as the coroutine writes to it on resuming.
        closed = true;
    }
    bool closed = false;
};

// disposeLogged wraps a member function together with the message for its failure. The message and
// the exception's text are logged, and the exception stops there, so the container has no failure
// of its own to report.
TEST(Container, LoggedDisposalsSwallowTheirFailure) {
    test::LogCapture log;
    Container c;
    runTask(c.pushScope(QStringLiteral("root"), [](Container& c) {
        c.lazy<Closable>([](Container&) { return std::make_shared<Closable>(); },
                         {.name = "failing", .dispose = disposeLogged(&Closable::close, QStringLiteral("Closing tovix.sqlite failed"))});
        c.lazy<Closable>([](Container&) { return std::make_shared<Closable>(); },
                         {.name = "async", .dispose = disposeLogged(&Closable::closeLater, QStringLiteral("never logged"))});
    }));
    // Holds a share of the object, so that its flag can be read after the scope is gone.
    auto later = c.get<Closable>("async");
    // The result is not needed, but without this lookup nothing would be created and the failing
    // close would not run.
    c.get<Closable>("failing");
    runTask(c.dropScope(QStringLiteral("root")));
    EXPECT_TRUE(later->closed);
    EXPECT_TRUE(log.contains(QStringLiteral("Closing tovix.sqlite failed")));
    EXPECT_TRUE(log.contains(QStringLiteral("disk I/O error")));
    EXPECT_FALSE(log.contains(QStringLiteral("never logged")));
    EXPECT_FALSE(log.contains(QStringLiteral("Dependency container: disposing"))) << "the disposal caught its own failure";
}

// A registration in the top scope hides the one of the same type below it, and a type missing
// there is sought further down. Dropping the top scope uncovers the lower registration again.
TEST(Container, LookupsSearchTheTopScopeFirst) {
    Journal j;
    Container c;
    runTask(c.pushScope(QStringLiteral("root"), [&](Container& c) {
        c.lazy<Database>([&](Container&) { return std::make_shared<Database>(j, "database"); });
        c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "root settings"); });
        c.lazy<Engine>([&](Container&) { return std::make_shared<Engine>(j, "root engine"); });
    }));
    EXPECT_THROW(c.get<Repository>(), ContainerError);

    runTask(c.pushScope(QStringLiteral("session"), [&](Container& c) {
        c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "session settings"); });
        c.lazy<Repository>([&](Container& c) {
            // The factory belongs to the session, but its lookup falls through to root, where the
            // database is registered and is built at this moment.
            return std::make_shared<Repository>(j, "repository over " + c.get<Database>()->name);
        });
    }));
    EXPECT_EQ(c.get<Settings>()->name, QStringLiteral("session settings"));
    EXPECT_EQ(c.get<Repository>()->name, QStringLiteral("repository over database"));
    // A root singleton first looked up during a session still belongs to the root scope.
    auto engine = c.get<Engine>();

    runTask(c.dropScope(QStringLiteral("session")));
    EXPECT_EQ(c.get<Settings>()->name, QStringLiteral("root settings"));
    // The same pointer after the drop: the object was stored with its registration in root, not
    // with the scope that was on top at the lookup.
    EXPECT_EQ(c.get<Engine>(), engine);
    EXPECT_THROW(c.get<Repository>(), ContainerError);
    // Dropping a scope that is no longer there is an error, not a silent no-op.
    EXPECT_THROW(runTask(c.dropScope(QStringLiteral("session"))), ContainerError);
}

// The key is the type together with the name. A lookup without a name does not fall back to a
// named registration, not even when the type has some.
TEST(Container, InstanceNamesAreSeparateRegistrations) {
    Journal j;
    Container c;
    runTask(c.pushScope(QStringLiteral("root"), [&](Container& c) {
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "public"); }, {.name = "publicDio"});
        c.lazy<Client>([&](Container&) { return std::make_shared<Client>(j, "epos"); }, {.name = "eposDio"});
    }));
    EXPECT_EQ(c.get<Client>("publicDio")->name, QStringLiteral("public"));
    EXPECT_EQ(c.get<Client>("eposDio")->name, QStringLiteral("epos"));
    EXPECT_FALSE(c.isRegistered<Client>());
    EXPECT_THROW(c.get<Client>(), ContainerError);
    EXPECT_TRUE(c.isCreated<Client>("eposDio"));
    // Asking about an unknown name answers false, whereas get throws for a missing registration.
    EXPECT_FALSE(c.isCreated<Client>("versionDio"));
}

// Each refused fill gets a fresh container, so the scope count of 0 afterwards shows that this
// very fill was rolled back.
TEST(Container, RegistrationRules) {
    Journal j;
    struct Case {
        const char* what;
        std::function<void(Container&)> fill;
    };
    const std::vector<Case> refused = {
        {"a duplicate", [&](Container& c) {
             c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "a"); });
             // Refused at registration: both are lazy, so neither factory has run by then.
             c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "b"); });
         }},
        {"a factory with a disposal", [&](Container& c) {
             // Objects from a factory are not kept, so the container would have nothing to call
             // this disposal on.
             c.factory<Settings>([&](Container&) { return std::make_shared<Settings>(j, "a"); }, {.dispose = logDisposal<Settings>()});
         }},
        {"an eager singleton that depends on itself", [&](Container& c) {
             c.eager<Settings>([&](Container& c) {
                 // The lookup reaches a registration whose own factory is still running. It is
                 // reported as an error instead of recursing without end.
                 c.get<Settings>();
                 return std::make_shared<Settings>(j, "a");
             });
         }},
    };
    for (const auto& rc : refused) {
        Container c;
        EXPECT_THROW(runTask(c.pushScope(QStringLiteral("s"), rc.fill)), ContainerError) << rc.what;
        EXPECT_EQ(c.scopeCount(), 0) << rc.what;
    }
    // No scope has been pushed here, so the registration has nowhere to go. The call throws
    // directly and needs no runTask.
    Container c;
    EXPECT_THROW(c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "a"); }), ContainerError)
        << "registering outside a fill";
}

// A registration with a list of environments is made only if the container's own is in it; one
// without a list, such as the settings, is made in both. Under "test" the awaited call still
// completes and the fill goes on to the next line.
TEST(Container, EnvironmentMarksDecideWhetherARegistrationIsMade) {
    Journal j;
    for (const QString& env : {QStringLiteral("prod"), QStringLiteral("test")}) {
        Container c(env);
        const Reg<Database> prodOnly{.env = {QStringLiteral("prod")}};
        runTask(c.pushScope(QStringLiteral("root"), [&](Container& c) -> QCoro::Task<void> {
            co_await c.awaited<Database>([&](Container&) -> QCoro::Task<std::shared_ptr<Database>> {
                co_return std::make_shared<Database>(j, "database");
            },
                                         prodOnly);
            c.lazy<Settings>([&](Container&) { return std::make_shared<Settings>(j, "settings"); });
        }));
        EXPECT_EQ(c.isRegistered<Database>(), env == QStringLiteral("prod")) << env.toStdString();
        EXPECT_TRUE(c.isRegistered<Settings>());
    }
}

// The factory's exception passes through get to the caller and nothing is stored, so the next
// lookup runs the factory again. Two lookups give two attempts, the second with an object.
TEST(Container, FailingFactoryKeepsNoObject) {
    Journal j;
    Container c;
    int attempts = 0;
    runTask(c.pushScope(QStringLiteral("root"), [&](Container& c) {
        c.lazy<Settings>([&](Container&) {
            if (++attempts == 1) throw std::runtime_error("not yet");
            return std::make_shared<Settings>(j, "settings");
        });
    }));
    EXPECT_THROW(c.get<Settings>(), std::runtime_error);
    EXPECT_FALSE(c.isCreated<Settings>());
    EXPECT_EQ(c.get<Settings>()->name, QStringLiteral("settings"));
    EXPECT_EQ(attempts, 2);
}

// One object serving several contracts: the lazy singleton of a contract returns another's object.
struct Gateway {
    virtual ~Gateway() = default;
};
// Being derived from Gateway, its shared_ptr converts to one of Gateway that shares the ownership.
struct IntentService : Gateway {};

TEST(Container, OneObjectServesSeveralContracts) {
    Container c;
    runTask(c.pushScope(QStringLiteral("session"), [](Container& c) {
        c.lazy<IntentService>([](Container&) { return std::make_shared<IntentService>(); });
        c.lazy<Gateway>([](Container& c) { return c.get<IntentService>(); });
    }));
    // Both sides are compared as Gateway pointers. Either argument may be evaluated first: the
    // gateway's factory looks up the service, so the single object is created in both orders.
    EXPECT_EQ(c.get<Gateway>().get(), static_cast<Gateway*>(c.get<IntentService>().get()));
}

}  // namespace
}  // namespace tovix::di
