// The print job: the host's side of the handshake, one instruction at a time.
#include "printjob.h"

#include "bytes.h"
#include "hash.h"
#include "hostfeed.h"
#include "hostline.h"
#include "i8050.h"
#include "platform.h"
#include "record.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

TPrintJob PrintJob;
uint64_t JobCopiesLimit = uint64_t(256) << 20;

namespace {

constexpr uint8_t AckBit = 0x10;  // P1 bit 4: 0 ready for a byte, 1 byte taken
constexpr uint8_t StateVersion = 1;
const char JobFileRole[] = "the print job's file";
constexpr uint8_t StreamStateVersion = 2;  // a streaming job's: names its stream
// A streaming job keeps at most this many bytes; a host that sends more goes
// on in the next job, after this one's tail.
constexpr size_t StreamLimit = size_t(16) << 20;

// Every content attached in this session, so that a state or a history
// snapshot can name its job by hash and get its bytes back.
struct TContent {
    uint64_t Hash;
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
};
std::vector<TContent> Contents;

uint64_t HashOf(const std::vector<uint8_t>& bytes)
{
    return Fnv1a64(bytes.data(), bytes.size());
}

std::shared_ptr<const std::vector<uint8_t>> FindContent(uint64_t hash, uint64_t size)
{
    for (const TContent& c : Contents)
        if (c.Hash == hash && c.Bytes->size() == size)
            return c.Bytes;
    return nullptr;
}

// Earlier contents beyond the job's own are kept up to a bound, oldest
// dropped first: each typed line makes a whole new content, and a large job
// typed into often would otherwise pile up copies.
void BoundContents(const TPrintJob& job)
{
    uint64_t kept = 0;
    for (const TContent& c : Contents)
        if (c.Bytes != job.Bytes)
            kept += c.Bytes->size();
    static bool said = false;
    bool dropped = false;
    for (auto c = Contents.begin(); kept > JobCopiesLimit && c != Contents.end();) {
        if (c->Bytes == job.Bytes) {
            ++c;
            continue;
        }
        kept -= c->Bytes->size();
        HostPrintsForget(c->Bytes.get());
        c = Contents.erase(c);
        dropped = true;
    }
    if (dropped && !said && AppendLineHook) {
        said = true;
        AppendLineHook("Print job: earlier contents of the job dropped beyond " + std::to_string(JobCopiesLimit >> 20)
                       + " MB kept; a saved state or a step back from before them is refused");
    }
}

// The bytes of a streaming job, kept with the instruction of the job at
// which each came, and when the host closed the line, so that a replay
// presents them at the same instants. Only ever appended to.
struct TStream {
    uint64_t Id;
    std::vector<uint8_t> Bytes;
    std::vector<uint64_t> Arrived;
    uint64_t ClosedAt = UINT64_MAX;
};
std::vector<std::shared_ptr<TStream>> Streams;
std::shared_ptr<TStream> JobStream;  // the attached job's, when it streams
std::shared_ptr<TStream> Live;       // the one the host line feeds
uint64_t StreamsMade = 0;
// The last stream ended in the middle of an instruction: the firmware waits for the rest.
bool LeftMidInstruction = false;

std::shared_ptr<TStream> FindStream(uint64_t id, uint64_t size)
{
    for (const auto& stream : Streams)
        if (stream->Id == id && stream->Bytes.size() >= size)
            return stream;
    return nullptr;
}

void UseStream(TPrintJob& job, std::shared_ptr<TStream> stream)
{
    JobStream = std::move(stream);
    job.Bytes = std::shared_ptr<const std::vector<uint8_t>>(JobStream, &JobStream->Bytes);
    job.Hash = JobStream->Id;
}

// Makes bytes the job's content.
void Keep(TPrintJob& job, std::vector<uint8_t> bytes)
{
    job.Hash = HashOf(bytes);
    job.Bytes = FindContent(job.Hash, bytes.size());
    if (!job.Bytes) {
        job.Bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
        Contents.push_back({job.Hash, job.Bytes});
    }
    BoundContents(job);
}

// The name strokes give the job's file: without its folders, as Open+Print's.
std::string RecordName(const TPrintJob& job)
{
    return job.Streaming ? job.Name : std::filesystem::path(job.Name).filename().string();
}

// The stroke record's print: the job's while it is under way.
void NoteJobInRecord()
{
    const TPrintJob& job = PrintJob;
    if (!job.Attached || job.Phase == TJobPhase::Done || !job.Bytes) {
        HostPrintEnd();
        return;
    }
    HostPrintResume(RecordName(job), RecordOn ? job.Bytes : nullptr,
                    job.LastTaken ? uint32_t(job.LastTaken - 1) : NoHostByte);
}

void Start(TPrintJob& job)
{
    job.Next = 0;
    job.Phase = PrintJobTotal() == 0 && !job.Streaming ? TJobPhase::Tail : TJobPhase::Ready;
    job.TailLeft = FeedTailSteps;
    job.Paused = false;
    job.SinceTaken = 0;
    job.Executed = 0;
    job.LastTaken = 0;
    job.LastValue = 0;
    job.SendUntil = 0;
}

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put64(std::vector<uint8_t>& out, uint64_t v) { PutLittleEndian(out, v, 8); }

struct TReader {
    const std::vector<uint8_t>& In;
    size_t At = 0;
    bool Ok = true;
    uint64_t Get(int bytes)
    {
        if (At + size_t(bytes) > In.size()) {
            Ok = false;
            return 0;
        }
        const uint64_t v = GetLittleEndian(&In[At], bytes);
        At += size_t(bytes);
        return v;
    }
};

struct TSavedJob {
    bool Attached = false;
    TPrintJob Job;
    uint64_t Hash = 0, Size = 0;
};

// The fields against their ranges and against each other, so that a state
// from elsewhere (the checksum is no secret) cannot walk the job past its
// bytes: a byte is on offer or due only below the count, the tail and the
// end come after the last byte, and the last byte taken is the one before
// the next.
bool Consistent(const TSavedJob& saved, uint64_t phase, std::string& error)
{
    const TPrintJob& j = saved.Job;
    const std::string size = std::to_string(saved.Size);
    const std::string next = std::to_string(j.Next);
    // A streaming job may be ready before its next byte has come.
    const bool due = phase == uint64_t(TJobPhase::Acknowledge) || (phase == uint64_t(TJobPhase::Ready) && !j.Streaming);
    if (phase > uint64_t(TJobPhase::Host) || (phase == uint64_t(TJobPhase::Host) && !j.Streaming))
        error = "phase " + std::to_string(phase) + " is none of the " + (j.Streaming ? "five" : "four");
    else if (due && j.Next >= saved.Size)
        error = "next byte " + next + " is not below the byte count " + size + " while a byte is due";
    else if (j.Next > saved.Size)
        error = "next byte " + next + " is beyond the byte count " + size;
    else if ((phase == uint64_t(TJobPhase::Tail) || phase == uint64_t(TJobPhase::Done)) && j.Next != saved.Size)
        error = "next byte " + next + " is not the byte count " + size + " after the last byte";
    else if (j.TailLeft > uint32_t(FeedTailSteps))
        error = "tail " + std::to_string(j.TailLeft) + " is longer than " + std::to_string(FeedTailSteps);
    else if (phase == uint64_t(TJobPhase::Tail) && j.TailLeft == 0)
        error = "the tail has no instruction left yet is not done";
    else if (j.LastTaken != j.Next)
        error = "last byte taken " + std::to_string(j.LastTaken) + " is not the one before next byte " + next;
    else if (j.SinceTaken > j.Executed)
        error = "instructions since the last byte " + std::to_string(j.SinceTaken) + " exceed those since attach "
            + std::to_string(j.Executed);
    else
        return true;
    return false;
}

bool Decode(const std::vector<uint8_t>& in, TSavedJob& saved, std::string& error)
{
    // A state saved where no job could be attached holds none.
    if (in.empty())
        return true;
    TReader r{in};
    const uint64_t version = r.Get(1);
    if ((version != StateVersion && version != StreamStateVersion) || !r.Ok) {
        error = "the print job's state is of another version";
        return false;
    }
    saved.Attached = r.Get(1) != 0;
    if (!saved.Attached)
        return r.Ok && r.At == in.size() ? true : (error = "the print job's state is corrupt", false);
    TPrintJob& j = saved.Job;
    j.Attached = true;
    const uint64_t phase = r.Get(1);
    j.Paused = r.Get(1) != 0;
    j.Next = r.Get(8);
    j.TailLeft = uint32_t(r.Get(4));
    j.SinceTaken = r.Get(8);
    j.Executed = r.Get(8);
    j.LastTaken = r.Get(8);
    j.LastValue = uint8_t(r.Get(1));
    saved.Size = r.Get(8);
    saved.Hash = r.Get(8);
    const uint64_t nameLength = r.Get(2);
    if (r.Ok && r.At + nameLength <= in.size()) {
        j.Name.assign(in.begin() + long(r.At), in.begin() + long(r.At + nameLength));
        r.At += nameLength;
    } else {
        r.Ok = false;
    }
    if (!r.Ok || r.At != in.size()) {
        error = "the print job's state is corrupt";
        return false;
    }
    j.Streaming = version == StreamStateVersion;
    if (!Consistent(saved, phase, error)) {
        error = "the print job's state is corrupt: " + error;
        return false;
    }
    j.Phase = TJobPhase(phase);
    if (j.Streaming) {
        if (!FindStream(saved.Hash, saved.Size)) {
            error = "saved with " + j.Name + " streaming (" + std::to_string(saved.Size)
                + " bytes so far): a host's bytes are kept only in the session that received them";
            return false;
        }
        j.Hash = saved.Hash;
        return true;
    }
    j.Bytes = FindContent(saved.Hash, saved.Size);
    j.Hash = saved.Hash;
    if (!j.Bytes) {
        error = "saved with " + j.Name + " (" + std::to_string(saved.Size)
            + " bytes) attached: attach that file first";
        return false;
    }
    if (j.LastTaken > 0 && (*j.Bytes)[j.LastTaken - 1] != j.LastValue) {
        error = "the print job's state is corrupt: the value of the last byte taken is not the file's";
        return false;
    }
    return true;
}

std::string Plural(uint64_t n, const char* word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The host has closed the line and every byte is taken: the tail counts from
// the last byte taken, as the print feed's does, so a streamed file ends where
// the same file printed ends.
void StreamEnds(TPrintJob& job)
{
    const std::vector<uint8_t>& bytes = JobStream->Bytes;
    LeftMidInstruction = !bytes.empty() && bytes.back() != ';' && bytes.back() != '\n' && bytes.back() != '\r';
    job.Phase = TJobPhase::Tail;
    job.TailLeft = job.SinceTaken < uint64_t(FeedTailSteps) ? uint32_t(FeedTailSteps - job.SinceTaken) : 1;
}

// Streaming: whether byte Next is there to present, taking it from the line
// when it is due; the job's tail begins once the host has closed the line.
bool StreamByteDue(TPrintJob& job)
{
    TStream& stream = *JobStream;
    if (job.Next < stream.Bytes.size())
        return stream.Arrived[job.Next] <= job.Executed;
    if (stream.ClosedAt <= job.Executed) {
        StreamEnds(job);
        return false;
    }
    if (JobStream != Live)
        return false;  // a stream no longer fed: the firmware waits
    uint8_t byte = 0;
    switch (HostLineTake(byte)) {
    case TLineTake::Byte:
        LeftMidInstruction = false;
        stream.Bytes.push_back(byte);
        stream.Arrived.push_back(job.Executed);
        if (stream.Bytes.size() >= StreamLimit) {
            stream.ClosedAt = job.Executed + 1;
            Live = nullptr;
        }
        return true;
    case TLineTake::Closed:
        stream.ClosedAt = job.Executed;
        Live = nullptr;
        StreamEnds(job);
        return false;
    case TLineTake::Empty:
        break;
    }
    return false;
}

} // namespace

void PrintJobAttachBytes(const std::string& name, std::vector<uint8_t> bytes)
{
    PrintJobDetach();
    PrintJob.Attached = true;
    PrintJob.Name = name;
    Keep(PrintJob, std::move(bytes));
    Start(PrintJob);
    // Strokes name the file and the byte; the figures are the print's.
    HostPrintBegin(RecordName(PrintJob), RecordOn ? PrintJob.Bytes : nullptr);
}

void PrintJobAttachStream(const std::string& name)
{
    PrintJobDetach();
    auto stream = std::make_shared<TStream>();
    // Unique in the session: states name their stream by it.
    stream->Id = HashOf({uint8_t(++StreamsMade), uint8_t(StreamsMade >> 8), uint8_t(StreamsMade >> 16), 'S'});
    Streams.push_back(stream);
    Live = stream;
    PrintJob.Attached = true;
    PrintJob.Streaming = true;
    PrintJob.Name = name;
    UseStream(PrintJob, stream);
    Start(PrintJob);
    // The record shares the stream's bytes, which grow as they come.
    HostPrintBegin(RecordName(PrintJob), RecordOn ? PrintJob.Bytes : nullptr);
}

void PrintJobAttach(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    PrintJobAttachBytes(path, std::move(bytes));
    GuardFile(JobFileRole, path);
}

bool PrintJobRestart()
{
    if (!PrintJob.Attached || !PrintJob.Bytes)
        return false;
    const std::string name = PrintJob.Name;
    std::vector<uint8_t> bytes(*PrintJob.Bytes);
    const bool guarded = std::any_of(GuardedFiles.begin(), GuardedFiles.end(),
                                     [](const TGuardedFile& f) { return f.Role == JobFileRole; });
    PrintJobAttachBytes(name, std::move(bytes));
    if (guarded)
        GuardFile(JobFileRole, name);
    return true;
}

void PrintJobDetach()
{
    if (PrintJob.Attached && PrintJob.Phase == TJobPhase::Acknowledge && Cpu)
        Cpu->INT = 0;
    if (PrintJob.Attached)
        HostPrintEnd();
    PrintJob = TPrintJob();
    UnguardFile(JobFileRole);
    JobStream = nullptr;
    Live = nullptr;
}

TJobStop PrintJobStep()
{
    TPrintJob& job = PrintJob;
    if (!job.Attached)
        return TJobStop::None;
    ++job.Executed;
    ++job.SinceTaken;
    switch (job.Phase) {
    case TJobPhase::Ready:
    case TJobPhase::Host:
        if ((Cpu->P1 & AckBit) == 0 && (!job.Paused || job.Next < job.SendUntil)) {
            if (job.Streaming && !StreamByteDue(job)) {
                if (job.Phase != TJobPhase::Tail)
                    job.Phase = TJobPhase::Host;
                return TJobStop::None;
            }
            Cpu->P2 = (*job.Bytes)[job.Next];
            Cpu->INT = 1;
            job.Phase = TJobPhase::Acknowledge;
        }
        return TJobStop::None;
    case TJobPhase::Acknowledge:
        if ((Cpu->P1 & AckBit) == 0)
            return TJobStop::None;
        Cpu->INT = 0;
        job.LastValue = (*job.Bytes)[job.Next];
        job.LastTaken = ++job.Next;
        job.SinceTaken = 0;
        HostByteTake(uint32_t(job.LastTaken - 1));
        if (!job.Streaming && job.Next == job.Bytes->size()) {
            job.Phase = TJobPhase::Tail;
            job.TailLeft = FeedTailSteps;
        } else {
            job.Phase = TJobPhase::Ready;
        }
        if (job.SendUntil != 0 && job.Next >= job.SendUntil) {
            job.SendUntil = 0;
            return TJobStop::Sent;
        }
        return TJobStop::None;
    case TJobPhase::Tail:
        if (job.Paused || --job.TailLeft != 0)
            return TJobStop::None;
        job.Phase = TJobPhase::Done;
        HostPrintEnd();
        return TJobStop::Printed;
    case TJobPhase::Done:
        break;
    }
    return TJobStop::None;
}

uint64_t PrintJobQuiet()
{
    const TPrintJob& job = PrintJob;
    if (!job.Attached)
        return UINT64_MAX;
    // A stream's bytes come when the host sends them: it looks every time.
    if (job.Streaming)
        return 0;
    const bool low = (Cpu->P1 & AckBit) == 0;
    switch (job.Phase) {
    case TJobPhase::Ready:
        return low && (!job.Paused || job.Next < job.SendUntil) ? 0 : UINT64_MAX;
    case TJobPhase::Acknowledge:
        return low ? UINT64_MAX : 0;
    case TJobPhase::Tail:
        return job.Paused ? UINT64_MAX : job.TailLeft == 0 ? 0 : job.TailLeft - 1;
    case TJobPhase::Done:
        break;
    case TJobPhase::Host:
        return 0;
    }
    return UINT64_MAX;
}

void PrintJobSkip(uint64_t n)
{
    TPrintJob& job = PrintJob;
    if (!job.Attached)
        return;
    job.Executed += n;
    job.SinceTaken += n;
    if (job.Phase == TJobPhase::Tail && !job.Paused)
        job.TailLeft -= uint32_t(n);
}

std::string PrintJobAfterReset()
{
    if (!PrintJobActive())
        return {};
    if (PrintJob.Phase == TJobPhase::Acknowledge || PrintJob.Phase == TJobPhase::Host) {
        Cpu->INT = 0;
        PrintJob.Phase = TJobPhase::Ready;
    }
    return "Reset CPU: the print job stays attached, " + PrintJobSummary();
}

void PrintJobSendUntil(uint64_t count)
{
    if (!PrintJobActive() || count == 0)
        return;
    PrintJob.SendUntil = PrintJob.Streaming ? PrintJob.Next + count
                                            : std::min<uint64_t>(PrintJob.Next + count, PrintJobTotal());
}

uint64_t PrintJobLineCount()
{
    if (!PrintJobActive())
        return 0;
    const std::vector<uint8_t>& bytes = *PrintJob.Bytes;
    for (uint64_t i = PrintJob.Next; i < bytes.size(); ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            // CR LF counts as one line end.
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            return i + 1 - PrintJob.Next;
        }
    return bytes.size() - PrintJob.Next;
}

std::vector<uint8_t> ParseTypedText(const std::string& text)
{
    std::vector<uint8_t> bytes;
    auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.push_back(uint8_t(text[i]));
            continue;
        }
        const std::string column = std::to_string(i + 1);
        if (i + 1 >= text.size())
            throw EPlatformError("a lone \\ at column " + column + " (write \\\\ for a backslash)");
        const char e = text[++i];
        if (e == 'n')
            bytes.push_back('\n');
        else if (e == 'r')
            bytes.push_back('\r');
        else if (e == 't')
            bytes.push_back('\t');
        else if (e == '\\')
            bytes.push_back('\\');
        else if (e == 'x') {
            const int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw EPlatformError("\\x at column " + column + " needs two hexadecimal digits");
            bytes.push_back(uint8_t(hi * 16 + lo));
            i += 2;
        } else {
            throw EPlatformError(std::string("unknown escape \\") + e + " at column " + column
                                 + " (known: \\n \\r \\t \\\\ \\xNN)");
        }
    }
    return bytes;
}

void PrintJobType(const std::vector<uint8_t>& typed)
{
    if (typed.empty())
        return;
    if (!PrintJobActive()) {
        PrintJobAttachBytes("typed text", typed);
        return;
    }
    const uint64_t at = PrintJob.Phase == TJobPhase::Acknowledge ? PrintJob.Next + 1
        : PrintJob.Phase == TJobPhase::Ready || PrintJob.Phase == TJobPhase::Host ? PrintJob.Next
                                                                                  : PrintJobTotal();
    if (PrintJob.Streaming) {
        // A new stream with the text in it, fed on by the line; states of
        // the old one keep their bytes.
        auto stream = std::make_shared<TStream>(*JobStream);
        stream->Id = HashOf({uint8_t(++StreamsMade), uint8_t(StreamsMade >> 8), uint8_t(StreamsMade >> 16), 'S'});
        stream->Bytes.insert(stream->Bytes.begin() + long(at), typed.begin(), typed.end());
        stream->Arrived.insert(stream->Arrived.begin() + long(at), typed.size(), PrintJob.Executed);
        if (Live == JobStream)
            Live = stream;
        Streams.push_back(stream);
        UseStream(PrintJob, stream);
        if (PrintJob.Phase == TJobPhase::Host)
            PrintJob.Phase = TJobPhase::Ready;
        NoteJobInRecord();
        return;
    }
    std::vector<uint8_t> bytes = *PrintJob.Bytes;
    bytes.insert(bytes.begin() + long(at), typed.begin(), typed.end());
    Keep(PrintJob, std::move(bytes));
    if (PrintJob.Phase == TJobPhase::Tail)
        PrintJob.Phase = TJobPhase::Ready;
    NoteJobInRecord();  // later strokes point into the longer text
}

uint64_t PrintJobIndex()
{
    if (!PrintJob.Attached)
        return 0;
    return PrintJob.Next < PrintJobTotal() ? PrintJob.Next + 1 : PrintJobTotal();
}

std::string PrintJobPhaseText()
{
    const TPrintJob& job = PrintJob;
    if (!job.Attached)
        return "no print job";
    switch (job.Phase) {
    case TJobPhase::Ready:
        if (job.Paused && job.Next >= job.SendUntil)
            return "paused before byte " + std::to_string(job.Next + 1);
        return "waiting for the firmware to be ready for byte " + std::to_string(job.Next + 1);
    case TJobPhase::Acknowledge:
        return "waiting for the firmware to take byte " + std::to_string(job.Next + 1);
    case TJobPhase::Tail:
        return std::string(job.Paused ? "paused in the tail: " : "tail: ") + Plural(job.TailLeft, "instruction")
            + " left";
    case TJobPhase::Done:
        return "printed";
    case TJobPhase::Host:
        if (job.Paused && job.Next >= job.SendUntil)
            return "paused before byte " + std::to_string(job.Next + 1);
        return std::string(HostLine.Connected ? "waiting for the host to send byte "
                                              : "waiting for the host to connect, byte ")
            + std::to_string(job.Next + 1)
            + (LeftMidInstruction ? " (the last host left in the middle of an instruction)" : "");
    }
    return {};
}

std::string PrintJobSummary()
{
    if (!PrintJob.Attached)
        return "no print job";
    return PrintJob.Name + ", " + std::to_string(PrintJob.Next) + " of " + Plural(PrintJobTotal(), "byte")
        + " sent, " + PrintJobPhaseText();
}

void PrintJobSave(std::vector<uint8_t>& out)
{
    const TPrintJob& j = PrintJob;
    Put8(out, j.Streaming ? StreamStateVersion : StateVersion);
    Put8(out, j.Attached ? 1 : 0);
    if (!j.Attached)
        return;
    Put8(out, uint8_t(j.Phase));
    Put8(out, j.Paused ? 1 : 0);
    Put64(out, j.Next);
    PutLittleEndian(out, j.TailLeft, 4);
    Put64(out, j.SinceTaken);
    Put64(out, j.Executed);
    Put64(out, j.LastTaken);
    Put8(out, j.LastValue);
    Put64(out, PrintJobTotal());
    Put64(out, j.Hash);
    const size_t n = std::min<size_t>(j.Name.size(), 0xFFFF);
    PutLittleEndian(out, n, 2);
    out.insert(out.end(), j.Name.begin(), j.Name.begin() + long(n));
}

bool PrintJobCheck(const std::vector<uint8_t>& in, std::string& error)
{
    TSavedJob saved;
    return Decode(in, saved, error);
}

void PrintJobLoad(const std::vector<uint8_t>& in)
{
    TSavedJob saved;
    std::string error;
    if (!Decode(in, saved, error))
        return;  // Check refused it before
    PrintJob = saved.Attached ? saved.Job : TPrintJob();
    JobStream = nullptr;
    if (PrintJob.Streaming)
        UseStream(PrintJob, FindStream(saved.Hash, saved.Size));
    NoteJobInRecord();
}

uint64_t PrintJobContentsBytes()
{
    uint64_t bytes = 0;
    for (const TContent& c : Contents)
        bytes += c.Bytes->size();
    return bytes;
}

void PrintJobForgetContents()
{
    std::erase_if(Contents, [](const TContent& c) { return c.Bytes != PrintJob.Bytes; });
    std::erase_if(Streams, [](const std::shared_ptr<TStream>& s) { return s != JobStream && s != Live; });
}
