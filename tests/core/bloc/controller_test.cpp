/*
 * Checks the state controllers with small counter classes. A cubit changes its state in a direct
 * call, whereas a bloc takes events whose handlers run as coroutines under the chosen EventMode.
 * After adding events the tests turn the event loop with pumpEvents or waitUntil, so that
 * suspended handlers can go on, and then compare the value, the order in seen and the run
 * counters. The observer and the storage are installed through static calls and shared by whatever
 * controllers exist, so the tests that install one put nullptr back.
 */
#include "core/bloc/controller.h"
#include "core/bloc/owned.h"

#include "coro_test.h"

#include <map>

namespace tovix::bloc {
namespace {

using namespace std::chrono_literals;
using test::pumpEvents;
using test::waitUntil;

// Equality covers both fields, so two states with the same value but a different seen list count
// as a change.
struct CounterState {
    int value = 0;
    QList<int> seen;
    bool operator==(const CounterState&) const = default;
};
// The tests below expect these names in this order, both in the observer's text and in the stored
// JSON; renaming or reordering a field changes both.
TOVIX_VALUE(CounterState, value, seen)

struct Add {
    int amount;
    std::chrono::milliseconds work{0};
};
struct Search {
    int query;
};

enum class Toast { Saved };

class CounterCubit : public Cubit<CounterState, Toast> {
public:
    CounterCubit() : Cubit(QStringLiteral("CounterCubit"), CounterState{}) {}
    // Replaces the whole state, leaving seen empty, so calling it twice with the same number gives
    // two equal states.
    void set(int v) { emitState(CounterState{v, {}}); }
    void save() { emitEffect(Toast::Saved); }
};

// One bloc, one event type per mode under test.
class CounterBloc : public Bloc<CounterState> {
public:
    explicit CounterBloc(EventMode mode, std::chrono::milliseconds debounce = 0ms)
        : Bloc(QStringLiteral("CounterBloc"), CounterState{}) {
        on<Add>(
            [this](Add e, Emitter emit) -> QCoro::Task<void> {
                // Counted before the wait, while finished is counted after the emit. A run that is
                // suspended or was stopped at its wait shows as started 1, finished 0.
                ++started;
                // Waiting through the emitter is what lets a run end here once its controller is
                // closed or gone. The lines below touch members through this, so they must not be
                // reached in that case.
                if (e.work.count() > 0) co_await emit.await(async::delay(e.work));
                // Read only after the wait. Three overlapping runs that had read the state before
                // it would each start from 0, and the last emit would leave 4 instead of 1 + 2 + 4
                // = 7.
                auto s = emit.state();
                s.value += e.amount;
                s.seen.push_back(e.amount);
                emit(s);
                ++finished;
            },
            mode, debounce);
    }
    int started = 0;
    int finished = 0;
};

TEST(Cubit, EqualStatesAreNotEmittedAndEffectsAreApart) {
    CounterCubit cubit;
    int changes = 0;
    QObject::connect(&cubit, &ControllerBase::stateChanged, [&] { ++changes; });
    std::vector<Toast> toasts;
    // The subscription has to be kept in a variable, since listening ends when it is destroyed.
    auto sub = cubit.onEffect([&](const Toast& t) { toasts.push_back(t); });

    cubit.set(1);
    cubit.set(1);
    cubit.set(2);
    cubit.save();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(cubit.state().value, 2);
    EXPECT_EQ(toasts.size(), 1u);

    // Closing keeps the last state readable but stops both states and effects: value stays 2 and
    // no second toast arrives.
    cubit.close();
    cubit.set(3);
    cubit.save();
    EXPECT_EQ(cubit.state().value, 2);
    EXPECT_EQ(toasts.size(), 1u);
}

TEST(Cubit, SubscriptionEndsWhenDestroyed) {
    CounterCubit cubit;
    int calls = 0;
    {
        auto sub = cubit.listen([&](const CounterState&) { ++calls; });
        cubit.set(1);
    }
    cubit.set(2);
    EXPECT_EQ(calls, 1);
}

struct ModeCase {
    // Also serves as the suffix of the generated test's name, so it must be unique, not empty and
    // made of letters and digits.
    const char* name;
    EventMode mode;
    // three Add events of 1, 2, 4 each taking 30 ms, added at once
    int expectedValue;
    QList<int> expectedSeen;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class BlocModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(BlocModes, ThreeOverlappingEvents) {
    const auto& c = GetParam();
    CounterBloc bloc(c.mode);
    // The event loop does not turn between the three adds, so the second and third come before the
    // first can have finished its 30 ms.
    bloc.add(Add{1, 30ms});
    bloc.add(Add{2, 30ms});
    bloc.add(Add{4, 30ms});
    // Sequential runs need the longest, 3 * 30 = 90 ms, so 200 ms is enough for each mode.
    pumpEvents(200ms);
    EXPECT_EQ(bloc.state().value, c.expectedValue) << c.name;
    EXPECT_EQ(bloc.state().seen, c.expectedSeen) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    All, BlocModes,
    ::testing::Values(
        // Concurrent runs read the state after their own wait, so every add lands.
        ModeCase{"concurrent", EventMode::Concurrent, 7, {1, 2, 4}},
        ModeCase{"sequential", EventMode::Sequential, 7, {1, 2, 4}},
        ModeCase{"droppable", EventMode::Droppable, 1, {1}},
        ModeCase{"restartable", EventMode::Restartable, 4, {4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bloc, SequentialRunsOneAtATimeInOrder) {
    CounterBloc bloc(EventMode::Sequential);
    bloc.add(Add{1, 40ms});
    bloc.add(Add{2, 0ms});
    // Without the queue, the second event, which has no work to wait for, would be finished within
    // these 10 ms and seen would read 2, 1.
    pumpEvents(10ms);
    EXPECT_EQ(bloc.started, 1);  // the second waits for the first
    ASSERT_TRUE(waitUntil([&] { return bloc.finished == 2; }));
    EXPECT_EQ(bloc.state().seen, (QList<int>{1, 2}));
}

TEST(Bloc, DebounceRunsOnlyTheLastEventOfABurst) {
    CounterBloc bloc(EventMode::Restartable, 30ms);
    bloc.add(Add{1});
    // Shorter than the 30 ms debounce, so each new event arrives while the one before is still
    // held back and takes its place.
    pumpEvents(10ms);
    bloc.add(Add{2});
    pumpEvents(10ms);
    bloc.add(Add{4});
    ASSERT_TRUE(waitUntil([&] { return bloc.finished == 1; }));
    // Twice the debounce time, so that a late run of Add 1 or Add 2 would still show up in
    // started.
    pumpEvents(60ms);
    EXPECT_EQ(bloc.started, 1);
    EXPECT_EQ(bloc.state().seen, (QList<int>{4}));
}

TEST(Bloc, ClosedControllerIgnoresEventsAndRunsStopAfterTheirWait) {
    CounterBloc bloc(EventMode::Concurrent);
    bloc.add(Add{1, 20ms});
    // Lets the first run reach its wait before the close; the event added after the close must not
    // raise started to 2.
    pumpEvents(5ms);
    bloc.close();
    bloc.add(Add{2});
    pumpEvents(50ms);
    EXPECT_EQ(bloc.state().value, 0);
    EXPECT_EQ(bloc.started, 1);
    EXPECT_EQ(bloc.finished, 0);  // cancelled at the closed-check after its wait
}

TEST(Bloc, DestroyedWhileARunIsSuspendedIsSafe) {
    auto* bloc = new CounterBloc(EventMode::Concurrent);
    bloc->add(Add{1, 20ms});
    delete bloc;
    pumpEvents(50ms);  // the run resumes, sees the controller gone and stops
    SUCCEED();
}

// A handler that goes on reading and writing its controller's members after a slow answer,
// without the closed-check a page's controller cannot always make (a write that must finish).
class SlowWriterBloc : public Bloc<CounterState> {
public:
    explicit SlowWriterBloc(int* destroyed) : Bloc(QStringLiteral("SlowWriterBloc"), CounterState{}), destroyed_(destroyed) {
        on<Add>([this](Add e, Emitter) -> QCoro::Task<void> {
            // A plain co_await, unlike the emitter's, does not stop the run when the controller is
            // closed. The member writes that follow depend on the owner keeping the object alive
            // until the handler ends.
            co_await async::delay(e.work);
            written_.push_back(e.amount);  // a member, after the wait
            lastWritten = written_.size();
        });
    }
    ~SlowWriterBloc() override { ++*destroyed_; }
    // Static, so the test can read it after the controller is destroyed. It keeps its value
    // between tests and is therefore reset before use.
    static inline qsizetype lastWritten = 0;

private:
    int* destroyed_;
    QList<int> written_;
};

TEST(Bloc, APageLettingGoOfItsControllerClosesItAndALateAnswerStillFindsItAlive) {
    int destroyed = 0;
    SlowWriterBloc::lastWritten = 0;
    {
        auto owned = makeOwned<SlowWriterBloc>(&destroyed);
        // A QPointer turns null when its object is destroyed and does not keep it alive, so it
        // shows whether the controller outlived the reset.
        const QPointer<SlowWriterBloc> watched(owned.get());
        owned->add(Add{1, 20ms});
        pumpEvents(5ms);
        owned.reset();  // the page closed
        ASSERT_TRUE(watched);
        EXPECT_TRUE(watched->isClosed());
        watched->add(Add{2});  // ignored: closed
        EXPECT_EQ(destroyed, 0) << "kept for the handler that is still waiting";
    }
    ASSERT_TRUE(waitUntil([&] { return destroyed == 1; }));
    EXPECT_EQ(SlowWriterBloc::lastWritten, 1) << "the late answer was written, once, into the live controller";

    // Taken over from a unique_ptr, as the factories hand controllers out, it behaves the same.
    Owned<SlowWriterBloc> fromFactory = std::make_unique<SlowWriterBloc>(&destroyed);
    fromFactory->add(Add{3, 10ms});
    // Assigning closes the old controller while its 10 ms run is under way. The count is therefore
    // still 1 from the block above, and becomes 2 when that run has ended.
    fromFactory = std::make_unique<SlowWriterBloc>(&destroyed);  // a page that rebuilt its controller
    EXPECT_EQ(destroyed, 1);
    ASSERT_TRUE(waitUntil([&] { return destroyed == 2; }));
}

class RecordingObserver : public ControllerObserver {
public:
    void onChange(const ControllerBase& c, const Change& change) override {
        changes.push_back(c.controllerName() + QStringLiteral(": ") + change.currentText() + QStringLiteral(" -> ") + change.nextText());
    }
    void onError(const ControllerBase&, std::exception_ptr) override { ++errors; }
    std::vector<QString> changes;
    int errors = 0;
};

TEST(Bloc, ObserverSeesTransitionsAndHandlerErrors) {
    auto observer = std::make_shared<RecordingObserver>();
    ControllerObserver::install(observer);
    {
        CounterCubit cubit;
        cubit.set(5);
        class Failing : public Bloc<CounterState> {
        public:
            Failing() : Bloc(QStringLiteral("Failing"), CounterState{}) {
                on<Search>([](Search, Emitter) -> QCoro::Task<void> {
                    throw std::runtime_error("handler failed");
                    // Never reached, but it makes the lambda a coroutine. Without it the exception
                    // would leave the call itself instead of being carried by the returned task.
                    co_return;
                });
            }
        } failing;
        failing.add(Search{1});
        pumpEvents(5ms);
    }
    // Taken off before the ASSERT below, which returns from the test on failure and would leave
    // the observer installed for later tests.
    ControllerObserver::install(nullptr);
    ASSERT_EQ(observer->changes.size(), 1u);
    EXPECT_EQ(observer->changes[0],
              QStringLiteral("CounterCubit: CounterState(value: 0, seen: []) -> CounterState(value: 5, seen: [])"));
    EXPECT_EQ(observer->errors, 1);
}

class MemoryStorage : public HydratedStorage {
public:
    std::optional<Json> read(const QString& key) override {
        auto it = items.find(key);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    void write(const QString& key, const Json& value) override { items[key] = value; }
    void remove(const QString& key) override { items.erase(key); }
    void clear() override { items.clear(); }
    std::map<QString, Json> items;
};

class PersistedCubit : public Cubit<CounterState> {
public:
    // The storage must be installed before an instance is built: the second instance is expected
    // to show 9 with no further call.
    PersistedCubit() : Cubit(QStringLiteral("PersistedCubit"), CounterState{}) { enablePersistence(QStringLiteral("PersistedCubit")); }
    void set(int v) { emitState(CounterState{v, {v}}); }
};

TEST(Cubit, PersistedStateIsRestoredOnTheNextInstance) {
    auto storage = std::make_shared<MemoryStorage>();
    HydratedStorage::install(storage);
    {
        PersistedCubit first;
        EXPECT_EQ(first.state().value, 0);
        first.set(9);
    }
    // Read after the first instance is gone, so the value can come only from the storage.
    EXPECT_EQ(storage->items.at(QStringLiteral("PersistedCubit")).dump(), R"({"value":9,"seen":[9]})");
    {
        PersistedCubit second;
        EXPECT_EQ(second.state().value, 9);
        second.clearPersisted();
    }
    // Checked after the second instance is destroyed, so its end must not write the cleared state
    // back.
    EXPECT_TRUE(storage->items.empty());
    // A stored state that no longer reads is ignored.
    storage->items[QStringLiteral("PersistedCubit")] = Json::parse(R"({"value":"x"})");
    {
        // The stored value is text where a number belongs; the cubit must start from its initial
        // state without throwing.
        PersistedCubit third;
        EXPECT_EQ(third.state().value, 0);
    }
    HydratedStorage::install(nullptr);
}

}  // namespace
}  // namespace tovix::bloc
