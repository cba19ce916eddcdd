// Child processes on Windows: CreateProcessW from a command line quoted by
// the rules the C runtime parses it with, no console window, standard input
// and output on pipes of our own, standard error on NUL, only those three
// handles inherited, and the child in a job object of its own so that
// killing it also ends whatever it started.
#include "lib/platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "lib/platform/line_buffer.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/platform/process_native.hpp"
#include "lib/platform/windows/code_text.hpp"
#include "lib/platform/windows/handle.hpp"
#include "lib/platform/windows/wide.hpp"

namespace kalvo::platform {

using windows::code_text;
using windows::OwnedHandle;

struct ReadCancel::Native {
    OwnedHandle event;  // manual reset; set once raised
};

struct ChildOutput::Native {
    OwnedHandle pipe;   // overlapped
    OwnedHandle event;  // for one read at a time
    LineBuffer buffer;
};

struct ChildProcess::Native {
    OwnedHandle process;
    OwnedHandle job;  // holds the child and everything it starts
    OwnedHandle input;
    OwnedHandle input_event;
    OwnedHandle output;
    int pid = -1;  // -1 once reaped
};

namespace {

constexpr DWORD kNoConsoleWindow = 0x08000000;  // CREATE_NO_WINDOW

// Milliseconds to wait for `deadline`, INFINITE for none.
DWORD wait_time(Deadline deadline) {
    if (deadline == Deadline::max()) return INFINITE;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, 60'000));
}

// Waits for an overlapped operation on `handle` to finish, at the latest at
// `deadline` or when `cancel` (may be null) is set; a pending operation is
// cancelled then. Gives the bytes moved, or the system's error code.
struct IoResult {
    DWORD bytes = 0;
    DWORD error = 0;
    bool cancelled = false;
};

IoResult finish_io(HANDLE handle, OVERLAPPED& overlapped, Deadline deadline, HANDLE cancel) {
    IoResult result;
    while (true) {
        HANDLE waits[2] = {overlapped.hEvent, cancel};
        const DWORD count = cancel != nullptr ? 2 : 1;
        const DWORD woke = ::WaitForMultipleObjects(count, waits, FALSE, wait_time(deadline));
        if (woke == WAIT_OBJECT_0) break;
        if (woke == WAIT_TIMEOUT && Clock::now() < deadline) continue;
        if (woke == WAIT_FAILED) result.error = ::GetLastError();
        else if (woke == WAIT_TIMEOUT) result.error = WAIT_TIMEOUT;
        else result.cancelled = true;
        ::CancelIoEx(handle, &overlapped);
        DWORD ignored = 0;
        ::GetOverlappedResult(handle, &overlapped, &ignored, TRUE);
        return result;
    }
    if (!::GetOverlappedResult(handle, &overlapped, &result.bytes, FALSE)) result.error = ::GetLastError();
    return result;
}

// One read of up to `size` bytes: 0 bytes and no error at the end of the output.
IoResult read_some(HANDLE pipe, HANDLE event, char* into, DWORD size, Deadline deadline, HANDLE cancel) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ::ResetEvent(event);
    IoResult result;
    if (!::ReadFile(pipe, into, size, nullptr, &overlapped)) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_IO_PENDING) {
            result.error = code;
        } else {
            result = finish_io(pipe, overlapped, deadline, cancel);
        }
    } else if (!::GetOverlappedResult(pipe, &overlapped, &result.bytes, FALSE)) {
        result.error = ::GetLastError();
    }
    // The writer closed its end: the output has ended.
    if (result.error == ERROR_BROKEN_PIPE || result.error == ERROR_HANDLE_EOF) result = {};
    return result;
}

struct Pipe {
    OwnedHandle ours;    // overlapped, not inherited
    OwnedHandle theirs;  // synchronous, inheritable
};

// An anonymous pipe cannot be read with a deadline; a named pipe of our own,
// open to nobody else, can. `inbound`: we read what the child writes.
DWORD make_pipe(bool inbound, Pipe& pipe) {
    static std::atomic<unsigned> serial{0};
    const std::wstring name = L"\\\\.\\pipe\\kalvo-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial++) + L"-" + std::to_wstring(::GetTickCount64());
    const DWORD mode = (inbound ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED |
                       FILE_FLAG_FIRST_PIPE_INSTANCE;
    pipe.ours = OwnedHandle(::CreateNamedPipeW(name.c_str(), mode,
                                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                               1, 65536, 65536, 0, nullptr));
    if (!pipe.ours) return ::GetLastError();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    pipe.theirs = OwnedHandle(::CreateFileW(name.c_str(), inbound ? GENERIC_WRITE : GENERIC_READ, 0, &inherit,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.theirs) return ::GetLastError();
    return 0;
}

// Appends `argument` so that the C runtime's parser gives it back unchanged:
// quoted when it holds blanks or quotes or is empty, backslashes doubled
// only where they precede a quote.
void append_argument(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += argument[i];
    }
    line += L'"';
}

// The program's own name is read up to the next blank, or between quotes
// without escapes; a name cannot hold a quote.
std::optional<std::wstring> command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    const std::wstring program = windows::to_wide(argv[0]);
    if (program.find(L'"') != std::wstring::npos) return std::nullopt;
    line += L'"' + program + L'"';
    for (std::size_t i = 1; i < argv.size(); ++i) {
        if (argv[i].find('\0') != std::string::npos) return std::nullopt;
        line += L' ';
        append_argument(line, windows::to_wide(argv[i]));
    }
    return line;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring system_folder(UINT (*get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = get(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return {};
    return std::wstring(buffer, length);
}

UINT system_directory(LPWSTR into, UINT size) { return ::GetSystemDirectoryW(into, size); }
UINT windows_directory(LPWSTR into, UINT size) { return ::GetWindowsDirectoryW(into, size); }

// A bare program name is looked for in the system folders, then along PATH;
// never in the working directory. ".exe" is added to a name without one.
std::optional<std::wstring> find_program(const std::wstring& name) {
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
    std::wstring file = name;
    if (file.find(L'.') == std::wstring::npos) file += L".exe";
    std::vector<std::wstring> folders{system_folder(system_directory), system_folder(windows_directory)};
    std::vector<wchar_t> path(32768);
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    if (length > 0 && length < path.size()) {
        std::wstring_view rest(path.data(), length);
        while (!rest.empty()) {
            const auto end = std::min(rest.find(L';'), rest.size());
            std::wstring folder(rest.substr(0, end));
            folder.erase(std::remove(folder.begin(), folder.end(), L'"'), folder.end());
            if (!folder.empty()) folders.push_back(folder);
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    for (const std::wstring& folder : folders) {
        if (folder.empty()) continue;
        std::wstring candidate = folder;
        if (candidate.back() != L'\\' && candidate.back() != L'/') candidate += L'\\';
        candidate += file;
        if (is_file(candidate)) return candidate;
    }
    return std::nullopt;
}

// A job that ends everything in it when its last handle closes.
OwnedHandle make_job() {
    OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

struct AttributeList {
    std::vector<unsigned char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    ~AttributeList() {
        if (list != nullptr) ::DeleteProcThreadAttributeList(list);
    }
};

// Only `handles` are inherited, whatever else is inheritable at the time.
DWORD inherit_only(AttributeList& attributes, HANDLE* handles, std::size_t count) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return ::GetLastError();
    attributes.list = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                     nullptr, nullptr))
        return ::GetLastError();
    return 0;
}

void end_all(ChildProcess::Native& child) {
    if (child.job) ::TerminateJobObject(child.job.get(), 1);
    ::TerminateProcess(child.process.get(), 1);
}

void kill_and_reap(ChildProcess::Native& child) {
    child.input.reset();
    child.output.reset();
    if (child.pid < 0) return;
    end_all(child);
    ::WaitForSingleObject(child.process.get(), INFINITE);
    child.pid = -1;
    child.process.reset();
    child.job.reset();
}

}  // namespace

void ReadCancel::raise() const { ::SetEvent(native_->event.get()); }

Result<ReadCancel> make_read_cancel() {
    auto native = std::make_shared<ReadCancel::Native>();
    native->event = OwnedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!native->event) return Result<ReadCancel>::fail(last_os_error_text());
    return Result<ReadCancel>::ok(ReadCancel(std::move(native)));
}

ChildOutput::ChildOutput() = default;
ChildOutput::ChildOutput(std::unique_ptr<Native> native) : native_(std::move(native)) {}
ChildOutput::ChildOutput(ChildOutput&&) noexcept = default;
ChildOutput& ChildOutput::operator=(ChildOutput&&) noexcept = default;
ChildOutput::~ChildOutput() = default;

void ChildOutput::close() {
    if (native_) native_->pipe.reset();
}

LineRead ChildOutput::read_line(std::string& line, std::size_t longest, const ReadCancel& cancel) {
    if (!native_ || !native_->pipe || !native_->event) return {LineOutcome::failed, code_text(ERROR_INVALID_HANDLE)};
    Native& n = *native_;
    HANDLE cancel_event = cancel.native().event.get();
    while (true) {
        if (n.buffer.drained()) {
            if (::WaitForSingleObject(cancel_event, 0) == WAIT_OBJECT_0) return {LineOutcome::cancelled, {}};
            const IoResult got = read_some(n.pipe.get(), n.event.get(), n.buffer.bytes, sizeof n.buffer.bytes,
                                           Deadline::max(), cancel_event);
            if (got.cancelled) return {LineOutcome::cancelled, {}};
            if (got.error != 0) return {LineOutcome::failed, code_text(got.error)};
            if (got.bytes == 0) return {LineOutcome::ended, {}};
            n.buffer.refilled(got.bytes);
        }
        const bool ended = n.buffer.take_line(line);
        if (line.size() > longest) return {LineOutcome::failed, code_text(ERROR_INSUFFICIENT_BUFFER)};
        if (ended) return {LineOutcome::line, {}};
    }
}

void ChildProcess::Release::operator()(Native* native) const noexcept {
    kill_and_reap(*native);
    delete native;
}

bool ChildProcess::running() const { return native_ && native_->pid >= 0; }

int ChildProcess::pid() const { return native_ ? native_->pid : -1; }

void ChildProcess::close_input() {
    if (native_) native_->input.reset();
}

ChildOutput ChildProcess::take_output() {
    auto output = std::make_unique<ChildOutput::Native>();
    if (native_) output->pipe = std::move(native_->output);
    output->event = OwnedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return ChildOutput(std::move(output));
}

void ChildProcess::kill() {
    if (running()) end_all(*native_);
}

Result<void> ChildProcess::write_input(std::string_view bytes, Deadline deadline) {
    using R = Result<void>;
    if (!native_ || !native_->input || !native_->input_event) return R::fail(code_text(ERROR_INVALID_HANDLE));
    HANDLE input = native_->input.get();
    while (!bytes.empty()) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = native_->input_event.get();
        ::ResetEvent(overlapped.hEvent);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        IoResult wrote;
        if (!::WriteFile(input, bytes.data(), chunk, nullptr, &overlapped)) {
            const DWORD code = ::GetLastError();
            if (code != ERROR_IO_PENDING) return R::fail(code_text(code));
            wrote = finish_io(input, overlapped, deadline, nullptr);
        } else if (!::GetOverlappedResult(input, &overlapped, &wrote.bytes, FALSE)) {
            wrote.error = ::GetLastError();
        }
        if (wrote.error != 0) return R::fail(code_text(wrote.error));
        bytes.remove_prefix(wrote.bytes);
    }
    return R::ok();
}

WaitResult ChildProcess::wait_until(Deadline deadline) {
    WaitResult result;
    if (!running()) {
        result.error = code_text(ERROR_WAIT_NO_CHILDREN);
        return result;
    }
    Native& child = *native_;
    while (true) {
        const DWORD woke = ::WaitForSingleObject(child.process.get(), wait_time(deadline));
        if (woke == WAIT_OBJECT_0) break;
        if (woke == WAIT_FAILED) {
            result.error = last_os_error_text();
            return result;
        }
        if (Clock::now() >= deadline) {
            result.outcome = WaitOutcome::still_running;
            return result;
        }
    }
    DWORD code = 0;
    if (!::GetExitCodeProcess(child.process.get(), &code)) {
        result.error = last_os_error_text();
        return result;
    }
    // Whatever the child started goes with it.
    if (child.job) ::TerminateJobObject(child.job.get(), 1);
    child.pid = -1;
    child.process.reset();
    child.job.reset();
    result.outcome = WaitOutcome::exited;
    result.exit_code = static_cast<int>(code);
    return result;
}

Result<ChildProcess> spawn(const std::vector<std::string>& argv, Search search, Strays strays) {
    using R = Result<ChildProcess>;
    if (argv.empty()) return R::fail(code_text(ERROR_INVALID_PARAMETER));
    auto line = command_line(argv);
    if (!line) return R::fail(code_text(ERROR_INVALID_PARAMETER));
    std::wstring program = windows::to_wide(argv[0]);
    if (search == Search::path) {
        auto found = find_program(program);
        if (!found) return R::fail(code_text(ERROR_FILE_NOT_FOUND));
        program = *found;
    }

    Pipe in, out;
    if (DWORD code = make_pipe(false, in)) return R::fail(code_text(code));
    if (DWORD code = make_pipe(true, out)) return R::fail(code_text(code));
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    OwnedHandle null_device(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                          OPEN_EXISTING, 0, nullptr));
    if (!null_device) return R::fail(last_os_error_text());

    HANDLE inherited[3] = {in.theirs.get(), out.theirs.get(), null_device.get()};
    AttributeList attributes;
    if (DWORD code = inherit_only(attributes, inherited, 3)) return R::fail(code_text(code));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in.theirs.get();
    startup.StartupInfo.hStdOutput = out.theirs.get();
    startup.StartupInfo.hStdError = null_device.get();
    startup.lpAttributeList = attributes.list;

    // Suspended until it is in its job, so that nothing it starts escapes.
    const DWORD flags = kNoConsoleWindow | EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &startup.StartupInfo, &info))
        return R::fail(last_os_error_text());
    OwnedHandle thread(info.hThread);
    ChildProcess::NativePtr child(new ChildProcess::Native);
    child->process = OwnedHandle(info.hProcess);
    child->pid = static_cast<int>(info.dwProcessId);
    // A job ends everything in it when its handle closes at the reap, so a
    // child whose strays are kept runs without one.
    if (strays == Strays::end) child->job = make_job();
    // Without a job (an old system that refuses nested jobs) only the child
    // itself can be killed.
    if (child->job && !::AssignProcessToJobObject(child->job.get(), info.hProcess)) child->job.reset();
    ::ResumeThread(thread.get());

    child->input = std::move(in.ours);
    child->input_event = OwnedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    child->output = std::move(out.ours);
    return R::ok(ChildProcess(std::move(child)));
}

Result<std::size_t> read_output(ChildOutput& output, char* into, std::size_t size, Deadline deadline) {
    using R = Result<std::size_t>;
    ChildOutput::Native& n = *output.native();
    // The event is made when the output is taken; its failure shows here.
    if (!n.event) return R::fail(last_os_error_text());
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    const IoResult got = read_some(n.pipe.get(), n.event.get(), into, asked, deadline, nullptr);
    if (got.error != 0) return R::fail(code_text(got.error));
    return R::ok(got.bytes);
}

std::string timed_out_text() { return code_text(WAIT_TIMEOUT); }

Result<std::string> running_program_path() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    while (true) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return Result<std::string>::fail(last_os_error_text());
        if (length < buffer.size())
            return Result<std::string>::ok(windows::from_wide(std::wstring_view(buffer.data(), length)));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kalvo::platform
