/*
 * Turns an image file into RGBA pixels in steps that can each refuse it: file type and byte count,
 * the size in the header, the decoder itself, then the size the decoder reports. decodeImageFile
 * runs these steps on the calling thread, while startImageDecode queues the same work for a single
 * worker thread. Caller and worker share one state per request, and its result is handed over
 * through a done flag guarded by the worker's mutex. The caller polls with takeDecodedImage, or
 * blocks in waitForImageDecode first.
 */
#include "platform/rl/image_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/rl/image_header.h"

namespace kestrove {

// Held by both the caller's handle and the worker, so either may let go first. The path and limits
// are set before queueing and only read afterwards; cancelled is atomic because it is set without
// the mutex.
struct ImageDecodeState {
    std::filesystem::path path;
    ImageLimits limits;
    std::atomic<bool> cancelled{false};
    bool done = false;  // guarded by the worker's mutex
    DecodedImage result;
};

namespace {

std::atomic<uint64_t> decoderRuns{0};

DecodedImage failed(ImageFailure failure) {
    DecodedImage image;
    image.failure = failure;
    return image;
}

// The loader of exactly the format the header named: the image library's own
// guess from the content could pick another decoder than the one checked.
SDL_Surface* decodeAs(ImageFormat format, SDL_RWops* rw) {
    switch (format) {
        case ImageFormat::Png: return IMG_LoadPNG_RW(rw);
        case ImageFormat::Jpeg: return IMG_LoadJPG_RW(rw);
        case ImageFormat::Bmp: return IMG_LoadBMP_RW(rw);
        case ImageFormat::Gif: return IMG_LoadGIF_RW(rw);
        case ImageFormat::WebP: return IMG_LoadWEBP_RW(rw);
    }
    return nullptr;
}

// Each side is checked on its own: with limits of 4096 by 4096, an image of 5000 by 10 is refused
// despite its few pixels.
bool withinLimits(uint64_t width, uint64_t height, const ImageLimits& limits) {
    return width <= static_cast<uint64_t>(limits.maxWidth) && height <= static_cast<uint64_t>(limits.maxHeight);
}

// 8-bit RGBA rows of the surface, which is freed.
DecodedImage takePixels(SDL_Surface* surface) {
    SDL_Surface* rgba = surface;
    // Indexed and packed formats alike go through one conversion; the
    // decoded surface is freed before the copy so two full copies at most exist.
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!rgba) return failed(ImageFailure::Unreadable);
    }
    DecodedImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    const size_t row = static_cast<size_t>(rgba->w) * 4;
    image.rgba.resize(row * static_cast<size_t>(rgba->h));
    // Copied row by row because the surface's pitch may include padding, while the result has
    // none: a width of 3 gives rows of exactly 12 bytes.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(image.rgba.data() + row * static_cast<size_t>(y),
                    static_cast<const unsigned char*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * y, row);
    }
    SDL_FreeSurface(rgba);
    return image;
}

DecodedImage decodeBytes(const std::string& bytes, const ImageLimits& limits) {
    const std::optional<ImageHeader> header = readImageHeader(bytes);
    if (!header) return failed(ImageFailure::Unreadable);
    if (!withinLimits(header->width, header->height, limits)) return failed(ImageFailure::TooLarge);
    // Counted after the header checks, so a file refused by them leaves the number unchanged.
    ++decoderRuns;
    // The stream reads straight from bytes, which must outlive the decode. The cast to int fits
    // because readAndDecode refuses files above INT32_MAX bytes.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return failed(ImageFailure::Unreadable);
    SDL_Surface* surface = decodeAs(header->format, rw);
    // The loaders leave the stream open, so it is closed here whether or not they gave a surface.
    SDL_RWclose(rw);
    if (!surface) return failed(ImageFailure::Unreadable);
    // The decoder's own idea of the size is checked too, in case it read the header otherwise.
    if (surface->w <= 0 || surface->h <= 0 || !withinLimits(surface->w, surface->h, limits)) {
        const bool empty = surface->w <= 0 || surface->h <= 0;
        SDL_FreeSurface(surface);
        return failed(empty ? ImageFailure::Unreadable : ImageFailure::TooLarge);
    }
    return takePixels(surface);
}

// The one thread that decodes, started on first use and joined at exit.
struct ImageWorker {
    std::mutex mutex;
    std::condition_variable wake;      // work arrived, or stop
    std::condition_variable finished;  // some decode is done
    std::deque<std::shared_ptr<ImageDecodeState>> queue;
    bool stopping = false;
    // Declared last so that the mutex, conditions, queue and flag already exist when the
    // constructor starts run() on the new thread.
    std::thread thread;

    ImageWorker() : thread([this] { run(); }) {}
    ~ImageWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        // Waits for a decode in progress to finish; the members must not be destroyed while run()
        // still uses them.
        thread.join();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // Tested before the queue, so requests still waiting at exit are dropped undecoded.
            if (stopping) return;
            // This reference keeps the state alive during the decode even if the caller cancels
            // and drops its handle.
            const std::shared_ptr<ImageDecodeState> job = std::move(queue.front());
            queue.pop_front();
            if (job->cancelled) continue;
            // The mutex is free during the slow part, so callers can queue and poll meanwhile. The
            // result is stored only after locking again, and before done is set.
            lock.unlock();
            DecodedImage result = decodeImageFile(job->path, job->limits);
            lock.lock();
            job->result = std::move(result);
            job->done = true;
            finished.notify_all();
        }
    }
};

ImageWorker& imageWorker() {
    static ImageWorker worker;
    return worker;
}

DecodedImage readAndDecode(const std::filesystem::path& path, const ImageLimits& limits) {
    std::error_code ec;
    // Folders and other non-regular files also count as Missing, which decodeImageFile reports
    // without a warning.
    if (!std::filesystem::is_regular_file(path, ec)) return failed(ImageFailure::Missing);
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0) return failed(ImageFailure::Unreadable);
    if (size > limits.maxFileBytes || size > static_cast<uintmax_t>(INT32_MAX)) return failed(ImageFailure::TooLarge);
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // A file that shrank after its size was taken gives a short read and is refused instead of
    // being decoded with zero bytes at its end.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return failed(ImageFailure::Unreadable);
    return decodeBytes(bytes, limits);
}

}  // namespace

DecodedImage decodeImageFile(const std::filesystem::path& path, const ImageLimits& limits) {
    DecodedImage image = readAndDecode(path, limits);
    if (image.failure == ImageFailure::TooLarge) {
        std::fprintf(stderr, "WARNING: IMAGE: [%s] Image is larger than allowed, not decoded\n", path.string().c_str());
    } else if (image.failure == ImageFailure::Unreadable) {
        std::fprintf(stderr, "WARNING: IMAGE: [%s] Failed to load image data\n", path.string().c_str());
    }
    return image;
}

uint64_t imageDecoderRuns() { return decoderRuns.load(); }

ImageDecode startImageDecode(std::filesystem::path path, ImageLimits limits) {
    auto state = std::make_shared<ImageDecodeState>();
    state->path = std::move(path);
    state->limits = limits;
    ImageWorker& worker = imageWorker();
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        // Pushed under the mutex so that the worker cannot miss it between testing the queue and
        // going to sleep.
        worker.queue.push_back(state);
    }
    worker.wake.notify_one();
    return ImageDecode{std::move(state)};
}

bool isImageDecodePending(const ImageDecode& decode) { return decode.state != nullptr; }

std::optional<DecodedImage> takeDecodedImage(ImageDecode& decode) {
    if (!decode.state) return std::nullopt;
    {
        ImageWorker& worker = imageWorker();
        std::lock_guard<std::mutex> lock(worker.mutex);
        if (!decode.state->done) return std::nullopt;
    }
    // No lock is needed here: done was seen under the mutex, and the worker does not touch the
    // result after setting it.
    DecodedImage image = std::move(decode.state->result);
    decode.state.reset();
    return image;
}

// A decode already running goes on to its end, and its result is freed with the last reference to
// the state.
void cancelImageDecode(ImageDecode& decode) {
    if (decode.state) decode.state->cancelled = true;
    decode.state.reset();
}

bool waitForImageDecode(const ImageDecode& decode, std::chrono::milliseconds bound) {
    if (!decode.state) return false;
    ImageWorker& worker = imageWorker();
    std::unique_lock<std::mutex> lock(worker.mutex);
    // All waiters share one condition, so each wakes for any finished decode and checks its own.
    // The result stays in place for takeDecodedImage.
    return worker.finished.wait_for(lock, bound, [&decode] { return decode.state->done; });
}

}  // namespace kestrove
