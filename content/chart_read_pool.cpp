#include "content/chart_read_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "content/chart_files.h"
#include "content/chart_library.h"

namespace kestrove {

namespace fs = std::filesystem;

struct ChartReadItem {
    enum class Kind : uint8_t { ChartFile, Folder, UnreadableFolder, NotAChartFile, RootDone };
    Kind kind = Kind::ChartFile;
    bool done = false;       // file read or folder listed
    bool rootWalked = true;  // RootDone
    std::string path;        // native form
    std::vector<SongRecord> rows;
    std::vector<ChartReadItem> children;  // a folder's listing, in order
};

struct ChartReadState {
    std::mutex mutex;
    std::condition_variable work;      // workers wait here for tasks
    std::condition_variable progress;  // the consumer waits here for its next step
    std::vector<ChartReadItem> roots;  // each root's item, then its RootDone
    std::deque<ChartReadItem*> listings;
    std::deque<ChartReadItem*> reads;
    struct Cursor {
        std::vector<ChartReadItem>* list = nullptr;
        size_t next = 0;
    };
    std::vector<Cursor> consumer;  // where the consumer stands
    std::vector<Cursor> dispatch;  // where files are handed to workers, ahead of the consumer
    size_t readsAhead = 0;         // files handed out and not yet consumed
    size_t readsWaiting = 0;       // files read and not yet consumed
    int32_t running = 0;           // tasks being worked on
    std::atomic<bool> stopping{false};  // read by a listing between entries
};

namespace {

using Item = ChartReadItem;

Item makeItem(Item::Kind kind, std::string path) {
    Item item;
    item.kind = kind;
    item.path = std::move(path);
    return item;
}

// One folder's entries as a walk on one thread treats them: folders (links to
// folders excepted) to enter, chart files (links to files included) to read,
// and a folder that cannot be opened or listed noted where the walk meets it.
std::vector<Item> listFolder(const std::string& folder, const std::atomic<bool>& stopping) {
    std::vector<Item> items;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder), ec);
    if (ec) {
        items.push_back(makeItem(Item::Kind::UnreadableFolder, folder));
        return items;
    }
    bool more = true;
    while (more && it != fs::directory_iterator()) {
        if (stopping.load()) break;
        const fs::directory_entry entry = *it;
        std::error_code step;
        it.increment(step);
        if (step) {
            // The walk notes the folder, then still takes the entry in hand.
            items.push_back(makeItem(Item::Kind::UnreadableFolder, folder));
            more = false;
        }
        std::error_code typeError;
        const bool isLink = entry.is_symlink(typeError);
        if (typeError) continue;
        if (!isLink && entry.is_directory(typeError)) {
            if (!typeError) items.push_back(makeItem(Item::Kind::Folder, entry.path().native()));
            continue;
        }
        if (entry.is_regular_file(typeError) && !typeError && isChartFile(entry.path())) {
            items.push_back(makeItem(Item::Kind::ChartFile, entry.path().native()));
        }
    }
    return items;
}

std::vector<SongRecord> readRows(const std::string& file) {
    std::string ignored;
    const std::vector<Chart> charts = loadChartsFromFile(fs::path(file), &ignored);
    std::vector<SongRecord> rows;
    rows.reserve(charts.size());
    for (const Chart& chart : charts) rows.push_back(songRecordOf(chart));
    return rows;
}

// Hands files after the dispatch cursor to the workers, up to the window, as
// far as the folders before them are listed. Called with the mutex held.
void advanceDispatch(ChartReadState& state) {
    size_t handedOut = 0;
    while (!state.dispatch.empty() && state.readsAhead < kChartReadWindow) {
        ChartReadState::Cursor& at = state.dispatch.back();
        if (at.next >= at.list->size()) {
            state.dispatch.pop_back();
            continue;
        }
        Item& item = (*at.list)[at.next];
        if (item.kind == Item::Kind::Folder) {
            if (!item.done) break;
            ++at.next;
            state.dispatch.push_back({&item.children, 0});
            continue;
        }
        ++at.next;
        if (item.kind == Item::Kind::ChartFile && !item.done) {
            state.reads.push_back(&item);
            ++state.readsAhead;
            ++handedOut;
        }
    }
    // One wake-up for the lot: a call per file would cost the caller a system call each.
    if (handedOut == 1) {
        state.work.notify_one();
    } else if (handedOut > 1) {
        state.work.notify_all();
    }
}

bool workLeft(const ChartReadState& state) {
    return !state.listings.empty() || !state.reads.empty() || state.running > 0 || !state.dispatch.empty();
}

void runWorker(ChartReadState& state) {
    std::unique_lock lock(state.mutex);
    while (true) {
        state.work.wait(lock, [&state] {
            return state.stopping || !state.listings.empty() || !state.reads.empty() || !workLeft(state);
        });
        if (state.stopping || !workLeft(state)) break;
        // Listings first: they widen what the dispatch cursor can reach.
        const bool listing = !state.listings.empty();
        Item* item = listing ? state.listings.front() : state.reads.front();
        if (listing) {
            state.listings.pop_front();
        } else {
            state.reads.pop_front();
        }
        ++state.running;
        lock.unlock();
        std::vector<Item> children;
        std::vector<SongRecord> rows;
        if (listing) {
            children = listFolder(item->path, state.stopping);
        } else {
            rows = readRows(item->path);
        }
        lock.lock();
        --state.running;
        if (listing) {
            item->children = std::move(children);
            for (Item& child : item->children) {
                if (child.kind == Item::Kind::Folder) state.listings.push_back(&child);
            }
            if (!state.listings.empty()) state.work.notify_all();
        } else {
            item->rows = std::move(rows);
            ++state.readsWaiting;
        }
        item->done = true;
        advanceDispatch(state);
        state.progress.notify_all();
        if (!workLeft(state)) state.work.notify_all();
    }
}

}  // namespace

ChartReadPool::ChartReadPool() : state(std::make_unique<ChartReadState>()) {}

ChartReadPool::~ChartReadPool() { stopChartReads(*this); }

size_t chartReadWorkerCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

void startChartReads(ChartReadPool& pool, const std::vector<fs::path>& roots, size_t workers) {
    stopChartReads(pool);
    pool.state = std::make_unique<ChartReadState>();
    ChartReadState& state = *pool.state;
    state.roots.reserve(roots.size() * 2);
    for (const fs::path& root : roots) {
        const fs::path path = normalizeImportPath(root);
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        bool walked = true;
        if (!ec && fs::is_regular_file(status)) {
            const bool chart = isChartFile(path);
            state.roots.push_back(makeItem(chart ? Item::Kind::ChartFile : Item::Kind::NotAChartFile, path.native()));
        } else if (!ec && fs::is_directory(status)) {
            state.roots.push_back(makeItem(Item::Kind::Folder, path.native()));
        } else {
            walked = false;
        }
        Item done = makeItem(Item::Kind::RootDone, path.native());
        done.rootWalked = walked;
        state.roots.push_back(std::move(done));
    }
    for (Item& item : state.roots) {
        if (item.kind == Item::Kind::Folder) state.listings.push_back(&item);
    }
    state.consumer.push_back({&state.roots, 0});
    state.dispatch.push_back({&state.roots, 0});
    advanceDispatch(state);
    if (!workLeft(state)) return;
    // Chart files named directly are read by one worker.
    if (state.listings.empty()) workers = 1;
    for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i) {
        pool.workers.emplace_back(runWorker, std::ref(state));
    }
}

namespace {

// The consumer's next step, with the mutex held; waits (releasing it) only
// when `wait` is set.
ChartReadStatus takeStep(ChartReadState& state, std::unique_lock<std::mutex>& lock, ChartReadStep& out, bool wait) {
    while (true) {
        if (state.consumer.empty()) return ChartReadStatus::Finished;
        ChartReadState::Cursor& at = state.consumer.back();
        if (at.next >= at.list->size()) {
            state.consumer.pop_back();
            // A folder is left once all of it was consumed: nothing refers to its listing any more.
            if (!state.consumer.empty()) {
                ChartReadState::Cursor& parent = state.consumer.back();
                std::vector<Item>().swap((*parent.list)[parent.next - 1].children);
            }
            continue;
        }
        Item& item = (*at.list)[at.next];
        const bool needsWork = item.kind == Item::Kind::Folder || item.kind == Item::Kind::ChartFile;
        if (needsWork && !item.done) {
            if (state.stopping) return ChartReadStatus::Finished;
            if (!wait) return ChartReadStatus::Pending;
            state.progress.wait(lock);
            continue;
        }
        ++at.next;
        switch (item.kind) {
            case Item::Kind::Folder:
                state.consumer.push_back({&item.children, 0});
                continue;
            case Item::Kind::ChartFile:
                out.kind = ChartReadStep::Kind::ChartFile;
                out.rows = std::move(item.rows);
                --state.readsAhead;
                --state.readsWaiting;
                // Refilled in batches: waking a worker per file would cost the consumer more than the file.
                if (state.readsAhead <= kChartReadWindow / 2) advanceDispatch(state);
                break;
            case Item::Kind::UnreadableFolder:
                out.kind = ChartReadStep::Kind::UnreadableFolder;
                out.rows.clear();
                break;
            case Item::Kind::NotAChartFile:
                out.kind = ChartReadStep::Kind::NotAChartFile;
                out.rows.clear();
                break;
            case Item::Kind::RootDone:
                out.kind = ChartReadStep::Kind::RootDone;
                out.rows.clear();
                break;
        }
        // Only folders and roots are named to the consumer; a chart file's rows carry its path.
        if (item.kind == Item::Kind::ChartFile) {
            out.path.clear();
        } else {
            out.path = fs::path(std::move(item.path));
        }
        out.rootWalked = item.rootWalked;
        return ChartReadStatus::Step;
    }
}

}  // namespace

ChartReadStatus nextChartRead(ChartReadPool& pool, ChartReadStep& out, bool wait) {
    if (pool.taken.empty()) {
        // Steps are taken a batch per lock: the workers hold the same lock for
        // every task, and a consumer locking for each file spends its time waiting.
        ChartReadState& state = *pool.state;
        std::unique_lock lock(state.mutex);
        ChartReadStep step;
        ChartReadStatus status = takeStep(state, lock, step, wait);
        while (status == ChartReadStatus::Step) {
            pool.taken.push_back(std::move(step));
            if (pool.taken.size() >= kChartReadBatch) break;
            step = ChartReadStep{};
            status = takeStep(state, lock, step, false);
        }
        if (pool.taken.empty()) return status;
    }
    out = std::move(pool.taken.front());
    pool.taken.pop_front();
    return ChartReadStatus::Step;
}

size_t chartReadsWaiting(ChartReadPool& pool) {
    std::lock_guard lock(pool.state->mutex);
    return pool.state->readsWaiting;
}

void stopChartReads(ChartReadPool& pool) {
    if (!pool.state) return;
    {
        std::lock_guard lock(pool.state->mutex);
        pool.state->stopping = true;
    }
    pool.state->work.notify_all();
    for (std::thread& worker : pool.workers) {
        if (worker.joinable()) worker.join();
    }
    pool.workers.clear();
    pool.taken.clear();
    pool.state->progress.notify_all();
}

}  // namespace kestrove
