/*
 * Turns a body object's read, abandon and close callbacks into the virtual functions of a
 * GInputStream. A synchronous read blocks its thread until the body's callback delivers a result;
 * an asynchronous one passes the result to a GTask, and the first of body and cancellation answers
 * it. An instance needs its state before any read or close, and body_input_stream_new attaches it
 * right after creation. Closing and finalizing both let the body go through one guarded close.
 */
#include "host/linux/engines/body_input_stream.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kalvo::host {

// What one stream object holds (outside the unnamed namespace: the GObject
// instance struct below, which has linkage, refers to it).
struct BodyStreamState {
    services::BodyStream body;
    std::atomic<bool> closed{false};

    // Reached from both close_fn and finalize: the exchange lets body.close run at most once, and
    // an unset body.close is skipped.
    void close() {
        if (!closed.exchange(true) && body.close) body.close();
    }
};

}  // namespace kalvo::host

G_BEGIN_DECLS
#define KALVO_TYPE_BODY_INPUT_STREAM (kalvo_body_input_stream_get_type())
G_DECLARE_FINAL_TYPE(KalvoBodyInputStream, kalvo_body_input_stream, KALVO, BODY_INPUT_STREAM, GInputStream)
G_END_DECLS

struct _KalvoBodyInputStream {
    GInputStream parent;
    // A raw pointer, because GObject allocates the instance without running C++ constructors or
    // destructors; finalize deletes it.
    kalvo::host::BodyStreamState* state;
};

G_DEFINE_TYPE(KalvoBodyInputStream, kalvo_body_input_stream, G_TYPE_INPUT_STREAM)

namespace kalvo::host {
namespace {

using services::StreamRead;

// Needs read.error to be set. The literal form keeps a percent sign in the text from being read as
// a format; the caller owns the result.
GError* read_error(const StreamRead& read) {
    return g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, read.error->c_str());
}

// One asynchronous read: answered by the body or, through a source on the
// reader's main context, by its cancellable, whichever comes first.
struct AsyncRead {
    GTask* task = nullptr;  // owned until answered
    std::mutex mutex;       // guards cancel_source
    GSource* cancel_source = nullptr;
    // Whoever flips this first is the only one to call finish_read, so task itself needs no lock.
    std::atomic<bool> answered{false};
    // Borrowed from the stream, which the unanswered task keeps alive.
    BodyStreamState* state = nullptr;
    ~AsyncRead() {
        if (cancel_source) g_source_unref(cancel_source);
    }
};

// Call only after winning `answered`: the task reference is taken out here and dropped on return.
// No result means cancelled. GTask runs the reader's callback in the main context the read began
// in, whichever thread answers.
void finish_read(AsyncRead& read, std::optional<StreamRead> result) {
    g_autoptr(GTask) task = std::exchange(read.task, nullptr);
    if (!result) g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
    else if (result->error) g_task_return_error(task, read_error(*result));
    else g_task_return_int(task, static_cast<gssize>(result->size));
}

gboolean on_cancelled(GCancellable*, gpointer data) {
    auto& read = **static_cast<std::shared_ptr<AsyncRead>*>(data);
    // Only a read the body still holds may be answered here; one it is
    // answering finishes on its own.
    if (read.state->body.abandon() && !read.answered.exchange(true)) finish_read(read, std::nullopt);
    // Removing the source also frees its callback data, and with it the source's hold on the read.
    return G_SOURCE_REMOVE;
}

gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
    if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
    auto* state = KALVO_BODY_INPUT_STREAM(stream)->state;
    struct Wait {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<StreamRead> result;
    };
    auto wait = std::make_shared<Wait>();
    // wait->mutex is locked only after this call, so a body that answers inline does not deadlock.
    // The callback co-owns the wait and can still unlock it after the reader has woken.
    state->body.read(buffer, count, [wait](StreamRead result) {
        std::lock_guard lock(wait->mutex);
        wait->result = std::move(result);
        wait->ready.notify_all();
    });
    std::unique_lock lock(wait->mutex);
    wait->ready.wait(lock, [&] { return wait->result.has_value(); });
    if (wait->result->error) {
        g_propagate_error(error, read_error(*wait->result));
        return -1;
    }
    // A size of 0 is how a GIO reader sees the end of the stream.
    return static_cast<gssize>(wait->result->size);
}

void read_async(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) {
    GTask* task = g_task_new(stream, cancellable, callback, user_data);
    g_task_set_priority(task, priority);
    if (g_task_return_error_if_cancelled(task)) {
        g_object_unref(task);
        return;
    }
    auto read = std::make_shared<AsyncRead>();
    read->task = task;
    read->state = KALVO_BODY_INPUT_STREAM(stream)->state;
    read->state->body.read(buffer, count, [read](StreamRead result) {
        if (!read->answered.exchange(true)) finish_read(*read, std::move(result));
        // The source holds the read too: gone with it.
        std::lock_guard lock(read->mutex);
        // Destroying the source drops its copy of the read and so breaks the cycle between the
        // two; this callback's own copy keeps the locked mutex alive meanwhile.
        if (read->cancel_source) g_source_destroy(read->cancel_source);
    });
    // Mostly the bytes were there and the read is answered already; a read
    // that waits can be cancelled.
    if (!cancellable || read->answered) return;
    std::lock_guard lock(read->mutex);
    // The body may have answered between the check above and the lock; a source made now could be
    // left with nobody to destroy it.
    if (read->answered) return;
    read->cancel_source = g_cancellable_source_new(cancellable);
    g_source_set_callback(read->cancel_source, G_SOURCE_FUNC(on_cancelled), new std::shared_ptr<AsyncRead>(read),
                          [](gpointer data) { delete static_cast<std::shared_ptr<AsyncRead>*>(data); });
    g_source_attach(read->cancel_source, g_main_context_get_thread_default());
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) {
    return g_task_propagate_int(G_TASK(result), error);
}

gboolean close_fn(GInputStream* stream, GCancellable*, GError**) {
    KALVO_BODY_INPUT_STREAM(stream)->state->close();
    return TRUE;
}

}  // namespace
}  // namespace kalvo::host

static void kalvo_body_input_stream_finalize(GObject* object) {
    auto* self = KALVO_BODY_INPUT_STREAM(object);
    self->state->close();
    delete self->state;
    // Chained last, since the parent's finalize ends the life of the instance.
    G_OBJECT_CLASS(kalvo_body_input_stream_parent_class)->finalize(object);
}

static void kalvo_body_input_stream_class_init(KalvoBodyInputStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = kalvo_body_input_stream_finalize;
    auto* stream_class = G_INPUT_STREAM_CLASS(klass);
    stream_class->read_fn = kalvo::host::read_fn;
    stream_class->read_async = kalvo::host::read_async;
    stream_class->read_finish = kalvo::host::read_finish;
    stream_class->close_fn = kalvo::host::close_fn;
}

static void kalvo_body_input_stream_init(KalvoBodyInputStream* self) { self->state = nullptr; }

namespace kalvo::host {

GInputStream* body_input_stream_new(services::BodyStream body) {
    auto* stream = KALVO_BODY_INPUT_STREAM(g_object_new(KALVO_TYPE_BODY_INPUT_STREAM, nullptr));
    stream->state = new BodyStreamState;
    stream->state->body = std::move(body);
    return G_INPUT_STREAM(stream);
}

}  // namespace kalvo::host
