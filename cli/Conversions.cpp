// SPDX-License-Identifier: MIT

#include "Conversions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ConvertFile.h"
#include "IndexPage.h"
#include "QuoteName.h"
#include "Reporter.h"
#include "SourceTree.h"
#include "Stylesheet.h"

namespace fs = std::filesystem;

namespace {

// The output folder of -d, or a folder above it, could not be made.
constexpr char kErrorMakingFolder[] = "error making folder";

// How many sources the walk may run ahead of the jobs: enough to span several
// folders, few enough that memory stays small (they are only names).
constexpr size_t kQueuedSources = 1024;

// A source to convert, and the folder argument it was found below, as the walk
// of it began (an empty path for a source named as a FILE).
struct Task {
    std::string source;
    WalkedFolder base;
    std::string page;  // with an output folder, the page's path below it
};

// Sources waiting for a job, by folder. Jobs writing pages into one folder
// wait for each other in the file system (each page is created and renamed
// there), so a job takes a source from a folder no other job is working in
// when there is one. The queue holds a bounded number of sources, so a tree of
// any size is walked as it is converted, never gathered whole.
class TaskQueue {
public:
    struct Folder {
        std::string name;
        std::deque<Task> tasks;
        int busy = 0;  // jobs converting a source of it
    };
    using FolderRef = std::list<Folder>::iterator;

    explicit TaskQueue(size_t capacity) : capacity_(capacity) {}

    // Waits for room; false once the queue is closed.
    bool Push(Task task) {
        std::string folder = FolderOf(task.source);
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [this] { return closed_ || size_ < capacity_; });
        if (closed_) return false;
        if (folders_.empty() || folders_.back().name != folder) {
            // The folder before is done with once no job works in it any more:
            // Done leaves the last folder for the walker.
            if (!folders_.empty() && folders_.back().tasks.empty() && folders_.back().busy == 0)
                folders_.pop_back();
            folders_.push_back({folder, {}, 0});
        }
        folders_.back().tasks.push_back(std::move(task));
        ++size_;
        ready_.notify_one();
        return true;
    }
    // Waits for a task; false once the queue is closed and empty. Call Done with
    // the folder once the task is done.
    bool Pop(Task* task, FolderRef* folder) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || size_ > 0; });
        if (size_ == 0) return false;
        FolderRef pick = folders_.end();
        for (FolderRef f = folders_.begin(); f != folders_.end(); ++f) {
            if (f->tasks.empty()) continue;
            if (pick == folders_.end()) pick = f;
            if (f->busy == 0) {
                pick = f;
                break;
            }
        }
        *task = std::move(pick->tasks.front());
        pick->tasks.pop_front();
        ++pick->busy;
        *folder = pick;
        // The walker is woken only once there is room for many, not for each.
        if (--size_ <= capacity_ / 2) room_.notify_one();
        return true;
    }
    void Done(FolderRef folder) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--folder->busy == 0 && folder->tasks.empty() && std::next(folder) != folders_.end()) {
            folders_.erase(folder);  // the last folder stays: the walker may add to it
        }
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        ready_.notify_all();
        room_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::list<Folder> folders_;
    size_t size_ = 0;
    size_t capacity_;
    bool closed_ = false;
};

// The cores this process may run on.
int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// Files this process has open: the standard streams and any it was started
// with. From /proc, all of them; without it, each descriptor below limit (or
// the first 65536) is asked for.
rlim_t OpenFiles(rlim_t limit) {
    if (DIR* folder = opendir("/proc/self/fd")) {
        rlim_t open = 0;
        while (dirent* entry = readdir(folder)) open += entry->d_name[0] != '.';
        closedir(folder);
        return open > 0 ? open - 1 : 0;  // less the folder's own
    }
    rlim_t open = 0;
    for (rlim_t fd = 0; fd < std::min<rlim_t>(limit, 65536); ++fd)
        open += fcntl(static_cast<int>(fd), F_GETFD) != -1;
    return open;
}

// How the limit on open files is shared, beside the files open already: a job
// holds up to two files open at once (two folders on the way to its page's,
// or that folder and the page being written; its source is read whole and
// closed first), and kFilesPerJob leaves it one to spare; the run time holds up
// to kRunTimeFiles; a walk through folders takes what the jobs asked for
// leave, but at least a quarter of the room, from kWalkFilesLeast to
// kWalkFilesMost. Where that leaves too little, fewer jobs run.
struct OpenFileShares {
    int jobs;
    size_t walkFiles;
};

OpenFileShares ShareTheOpenFiles(int jobs, bool walks) {
    constexpr rlim_t kFilesPerJob = 3;
    constexpr rlim_t kRunTimeFiles = 2;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return {jobs, walks ? kWalkFilesMost : 0};
    const rlim_t taken = OpenFiles(limit.rlim_cur) + kRunTimeFiles;
    const rlim_t room = limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
    const rlim_t asked = kFilesPerJob * static_cast<rlim_t>(jobs);
    const rlim_t walk =
        walks ? std::clamp<rlim_t>(std::max(room > asked ? room - asked : 0, room / 4),
                                   kWalkFilesLeast, kWalkFilesMost)
              : 0;
    const rlim_t left = room > walk ? room - walk : 0;
    // walk is at most kWalkFilesMost.
    return {static_cast<int>(std::clamp<rlim_t>(left / kFilesPerJob, 1, jobs)),
            static_cast<size_t>(walk)};
}

// True when path is a link to the file standard output is, as /dev/stdout
// is: the page goes there as it does for "-", for the link is no place for a
// file (replaced, it would be lost to the system).
bool NamesStandardOutput(const std::string& path) {
    struct stat link, output, named;
    return !path.empty() && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
           fstat(STDOUT_FILENO, &output) == 0 && stat(path.c_str(), &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

// Makes folder and the folders it is in as needed: 0, or why one could not be
// made. A name that stands where a folder should, as a link that leads
// nowhere, gives the reason it is no folder rather than that it exists.
int MakeFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec.value() != EEXIST) return ec.value();
    struct stat st;
    return stat(folder.c_str(), &st) != 0 ? errno : ENOTDIR;
}

// The current folder as the shell names it, through the links it was reached by
// ($PWD), when that names it; otherwise as the system does.
fs::path WorkingFolder() {
    std::error_code ec;
    const fs::path physical = fs::current_path(ec);
    const char* shells = std::getenv("PWD");
    if (!shells || shells[0] != '/') return physical;
    fs::path logical(shells);
    for (const fs::path& part : logical) {
        if (part == "." || part == "..") return physical;
    }
    struct stat a, b;
    if (stat(shells, &a) != 0 || stat(".", &b) != 0 || a.st_dev != b.st_dev ||
        a.st_ino != b.st_ino) {
        return physical;
    }
    return logical.lexically_normal();
}

// Where a folder lies, every link on the way followed, a link to what is not
// there yet too (a folder the run may make), the rest of the way taken as it is
// written: the folder that a page written into it lands in once the run has
// made the folders it needs.
fs::path FolderPlace(const fs::path& folder) {
    std::error_code ec;
    const fs::path whole = fs::current_path(ec) / folder;
    std::vector<fs::path> ahead(whole.begin(), whole.end());
    std::reverse(ahead.begin(), ahead.end());
    fs::path reached = "/";
    int links = 0;
    while (!ahead.empty()) {
        const fs::path name = ahead.back();
        ahead.pop_back();
        if (name.empty() || name == "/" || name == ".") continue;
        if (name == "..") {  // after a link, the parent of where it leads, as the system has it
            reached = reached.parent_path();
            continue;
        }
        const fs::path next = reached / name;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec || ++links > 40) {  // no link: a folder, a file or nothing yet
            reached = next;
            continue;
        }
        if (target.is_absolute()) reached = "/";
        const std::vector<fs::path> parts(target.begin(), target.end());
        ahead.insert(ahead.end(), parts.rbegin(), parts.rend());
    }
    return reached;
}

// A path as the place it names, to tell whether two paths name one place:
// its folder where links lead (a folder may be reached through a link to it,
// and ".." after a link is the parent of where the link leads, as the system
// takes it), and its own name.
std::string Place(const std::string& path) {
    fs::path whole(path);
    return (FolderPlace(whole.parent_path()) / whole.filename()).string();
}

// Where a source's page goes below the output folder: at its path below its
// folder argument, or relative to the current folder; a source outside the
// current folder goes at its absolute path without the leading "/", so that
// no page lands outside the output folder.
std::string PageUnder(const std::string& folder, const Task& task) {
    fs::path below;
    if (!task.base.path.empty()) {
        below = fs::path(task.source).lexically_relative(task.base.path);
    } else {
        // Below the current folder as either names it, the shell or the system.
        // A relative name is the system's own, and a name with a ".." is first
        // read as the system reads it: after a link, ".." is the parent of
        // where the link leads.
        std::error_code ec;
        const fs::path physical = fs::current_path(ec);
        fs::path source(task.source);
        if (std::find(source.begin(), source.end(), "..") != source.end()) {
            source = Place(task.source);
        }
        const bool absolute = source.is_absolute();
        for (const fs::path& current : {absolute ? WorkingFolder() : physical, physical}) {
            below = (current / source).lexically_normal().lexically_relative(current);
            if (!below.empty() && *below.begin() != "..") break;
            below.clear();
        }
        if (below.empty()) below = (physical / source).lexically_normal().relative_path();
    }
    return PagePathFor((fs::path(folder) / below).string());
}

// True when the page is a file newer than its source, as make would have it,
// through a link too. What else stands at the page's path (a folder, a FIFO)
// is never up to date: converting it says what it is. Nor is an empty file,
// as a power cut may leave a page: a page always holds at least its frame.
bool PageIsNewer(const std::string& source, const std::string& page) {
    struct stat s, p;
    if (stat(page.c_str(), &p) != 0 || !S_ISREG(p.st_mode) || p.st_size == 0) return false;
    if (stat(source.c_str(), &s) != 0) return false;
    return p.st_mtim.tv_sec != s.st_mtim.tv_sec ? p.st_mtim.tv_sec > s.st_mtim.tv_sec
                                                : p.st_mtim.tv_nsec > s.st_mtim.tv_nsec;
}

// A progress line goes only to a terminal, and only where it would neither
// overwrite what the user types nor come between the lines of a page shown
// there: not while standard input is read from a terminal, nor while the
// page goes to one.
bool ShowsProgress(const CommandLine& line) {
    if (isatty(2) != 1) return false;
    const bool pageOnTerminal = isatty(1) == 1;
    if (pageOnTerminal && (line.outputPage == "-" || NamesStandardOutput(line.outputPage)))
        return false;
    for (const SourceArgument& source : line.sources) {
        if (source.path != "-") continue;
        if (isatty(0) == 1 || (pageOnTerminal && line.outputPage.empty())) return false;
    }
    return true;
}

class Conversions {
public:
    Conversions(const CommandLine& line, const std::atomic<bool>& stop)
        : line_(line),
          stop_(stop),
          reporter_(ShowsProgress(line)),
          toStandardOutput_(line.outputPage == "-" || NamesStandardOutput(line.outputPage)) {
        options_.stylesheet = line.stylesheet;
        options_.cancel = &stop;
        if (line.index) {
            indexFolder_ = IndexFolder();
            indexPath_ = Place((fs::path(indexFolder_) / "index.htm").string());
        }
    }

    int Run() {
        // An output folder that cannot be made fails once, not once per source.
        if (int error = line_.outputFolder.empty() ? 0 : MakeFolders(line_.outputFolder)) {
            reporter_.Failure(kErrorMakingFolder, line_.outputFolder, error);
            return 1;
        }
        int jobs = line_.jobs > 0 ? line_.jobs : UsableCores();
        // Sources named one by one need no more jobs than there are of them: a
        // run over one file starts no thread. Standard input is converted here,
        // by no job.
        if (!WalksAFolder()) {
            int named = 0;
            for (const SourceArgument& argument : line_.sources) named += argument.path != "-";
            jobs = std::min(jobs, named);
        }
        const OpenFileShares shares = ShareTheOpenFiles(std::max(jobs, 1), WalksAFolder());
        jobs = std::min(jobs, shares.jobs);
        TaskQueue queue(kQueuedSources);
        std::vector<std::thread> workers;
        for (int i = 0; jobs > 1 && i < jobs; ++i) {
            // The system may give fewer threads than asked for (a limit on
            // processes or memory): the jobs that started do the work.
            try {
                workers.emplace_back([this, &queue] {
                    Task task;
                    TaskQueue::FolderRef folder;
                    while (queue.Pop(&task, &folder)) {
                        Convert(task);
                        queue.Done(folder);
                    }
                });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (workers.empty()) jobs = 1;
        // One job converts as the walk goes, in the order given.
        auto push = [&](Task task) {
            if (stop_.load()) return false;
            if (!Claim(task)) return true;
            reporter_.Found();
            if (jobs == 1) {
                Convert(task);
                return true;
            }
            return queue.Push(std::move(task));
        };
        std::vector<std::string> passedOver;
        for (const SourceArgument& argument : line_.sources) {
            if (stop_.load()) break;
            std::error_code ec;
            if (argument.path == "-") {
                ConvertStandardInput();
            } else if (!argument.named && IsFileWrittenByTheProgram(argument.path)) {
                passedOver.push_back(argument.path);  // a page or stylesheet of an earlier run
                continue;
            } else if (line_.recursive && fs::is_directory(argument.path, ec)) {
                size_t found = 0, unreadable = 0;
                const WalkedFolder walked = FolderToWalk(argument.path);
                ForEachSource(
                    argument.path,
                    [&](const std::string& path) {
                        ++found;
                        return push({path, walked, {}});
                    },
                    [&](const std::string& path, int error) {
                        ++unreadable;
                        reporter_.Failure(kErrorReadingFolder, path, error);
                    },
                    &stop_,  // a long walk through folders without sources stops too
                    shares.walkFiles);
                // A folder that gave nothing to do says so, as the window does.
                if (found == 0 && unreadable == 0 && !stop_.load())
                    reporter_.Notice(argument.path, "no C or C++ sources below it");
            } else {
                push({argument.path, {}, {}});
            }
        }
        // Passed over with the sources beside them they go unsaid, so that a run
        // over * can be made again; a run that was given nothing else says why
        // it did nothing.
        if (passedOver.size() == line_.sources.size()) {
            for (const std::string& path : passedOver) {
                reporter_.Notice(path,
                                 "not converted: buildhtml writes files of that name "
                                 "(give it after -- to convert it)");
            }
        }
        // With -o the run was asked for that one page, which it did not write.
        const bool pagePassedOver = !line_.outputPage.empty() && !passedOver.empty();
        reporter_.AllFound();
        queue.Close();
        for (std::thread& worker : workers) worker.join();
        if (line_.index && !stop_.load()) WriteIndex();
        return reporter_.AnyFailed() || stop_.load() || pagePassedOver ? 1 : 0;
    }

private:
    // True when a folder argument stands for the sources below it.
    bool WalksAFolder() const {
        if (!line_.recursive) return false;
        std::error_code ec;
        for (const SourceArgument& argument : line_.sources) {
            if (argument.path != "-" && fs::is_directory(argument.path, ec)) return true;
        }
        return false;
    }

    // The top of the output, where the index goes: the output folder, or the
    // one folder named, or else the current folder.
    std::string IndexFolder() const {
        if (!line_.outputFolder.empty()) return line_.outputFolder;
        std::error_code ec;
        if (line_.sources.size() == 1 && fs::is_directory(line_.sources[0].path, ec))
            return line_.sources[0].path;
        return ".";
    }

    // The index has its place before any page: the page of a source named
    // "index" would land there, and is a failure. With an output folder, two
    // sources may map to one page (a.cpp below two folders named): the first in
    // the walk's order has it, and a later one is a failure, or skipped when it
    // is the same file reached by another path. False when task is not to be
    // converted.
    bool Claim(Task& task) {
        if (!line_.outputPage.empty()) return true;
        if (!line_.outputFolder.empty()) task.page = PageUnder(line_.outputFolder, task);
        if (!line_.index && line_.outputFolder.empty()) return true;
        const std::string page = task.page.empty() ? PagePathFor(task.source) : task.page;
        const std::string lands = Lands(page);
        if (line_.index && lands == indexPath_) {
            reporter_.Failure(
                kErrorWritingFile, page,
                "kept for the index; " + QuoteName(task.source) + " is not converted");
            return false;
        }
        if (line_.outputFolder.empty()) return true;
        // By the place the page lands: a folder of the output folder may be a
        // link to another of its folders.
        auto claimed = claims_.emplace(lands, task.source);
        if (claimed.second) return true;
        const std::string& first = claimed.first->second;
        std::error_code ec;
        if (fs::equivalent(first, task.source, ec)) return false;
        reporter_.Failure(kErrorWritingFile, task.page,
                          "also the page of " + QuoteName(first) + "; " + QuoteName(task.source) +
                              " is not converted");
        return false;
    }

    // Place(page), the place of each folder kept for the next of its pages.
    std::string Lands(const std::string& page) {
        const fs::path path(page);
        auto folder = folderPlaces_.find(path.parent_path().string());
        if (folder == folderPlaces_.end()) {
            folder =
                folderPlaces_.emplace(path.parent_path().string(), FolderPlace(path.parent_path()))
                    .first;
        }
        return (folder->second / path.filename()).string();
    }

    void Convert(const Task& task) {
        if (stop_.load()) return;  // no folders made after a stop
        ConvertOptions options = options_;
        if (toStandardOutput_) {
            options.toStandardOutput = true;
        } else if (!line_.outputPage.empty()) {
            options.pagePath = line_.outputPage;
        } else if (!line_.outputFolder.empty()) {
            options.pagePath = task.page;
            // Once the source is loaded: one that cannot be read leaves no folders.
            options.beforePage = [folder = fs::path(task.page).parent_path()] {
                return MakeFolders(folder);
            };
        }
        // A page beside a source of a tree stays in the tree.
        if (options.pagePath.empty() && !options.toStandardOutput) options.walkedFrom = task.base;
        std::string page = options.pagePath.empty() ? PagePathFor(task.source) : options.pagePath;
        if (line_.update && !options.toStandardOutput && PageIsNewer(task.source, page)) {
            // The page stays; a stylesheet removed since is written again.
            std::string stylesheet;
            int error = 0;
            if (options.stylesheet &&
                WriteStylesheetBesidePage(page, options, &stylesheet, &error) ==
                    StylesheetOutcome::NotWritable) {
                reporter_.Failure(kErrorWritingFile, stylesheet, error);
            }
            Indexed(page);
            reporter_.Done(0);
            return;
        }
        // What of the source is converted counts in the rate at once.
        uint64_t counted = 0;
        if (reporter_.ShowsProgress()) {
            options.progress = [this, &counted](uint64_t done, uint64_t) {
                if (done <= counted) return;
                reporter_.Converted(done - counted);
                counted = done;
            };
        }
        struct stat before;
        const bool timed = stat(task.source.c_str(), &before) == 0;
        ConvertResult result = ConvertFile(task.source, options);
        if (timed && result.outcome == ConvertOutcome::PageWritten && !options.toStandardOutput) {
            KeepChangeSeen(task.source, before, result.pagePath);
        }
        if (result.outcome == ConvertOutcome::SourceNotLoadable && result.error == EISDIR &&
            !line_.recursive && line_.outputPage.empty()) {
            // Without -r a folder named is no source: said with how to take its
            // sources, where -r may be given.
            reporter_.Failure(kErrorLoadingFile, task.source,
                              ReasonText(EISDIR) + " (-r converts the sources in it)");
        } else {
            Report(task.source, result);
        }
        if (result.outcome == ConvertOutcome::PageWritten) Indexed(result.pagePath);
        reporter_.Done(result.sourceBytes > counted ? result.sourceBytes - counted : 0);
    }

    // A source changed while it was converted has a page that may show it as it
    // was: the page takes the earlier of the source's times, before and after,
    // so that -u (as make) takes it for no newer than its source and converts
    // it again, also when the change set the source's time back.
    static void KeepChangeSeen(const std::string& source, const struct stat& before,
                               const std::string& page) {
        struct stat after;
        if (stat(source.c_str(), &after) != 0) return;
        auto earlier = [](const timespec& a, const timespec& b) {
            return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
        };
        const bool changed = earlier(before.st_mtim, after.st_mtim) ||
                             earlier(after.st_mtim, before.st_mtim) ||
                             after.st_ino != before.st_ino || after.st_size != before.st_size;
        if (!changed) return;
        const timespec times[2] = {
            {0, UTIME_OMIT},
            earlier(after.st_mtim, before.st_mtim) ? after.st_mtim : before.st_mtim};
        utimensat(AT_FDCWD, page.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    // The page of standard input goes to standard output, or to the page -o names.
    void ConvertStandardInput() {
        ConvertOptions options = options_;
        options.pagePath = toStandardOutput_ ? std::string() : line_.outputPage;
        ConvertResult result = ::ConvertStandardInput(options);
        Report("standard input", result);
        if (result.outcome == ConvertOutcome::PageWritten && !result.pagePath.empty()) {
            Indexed(result.pagePath);
        }
    }

    void Report(const std::string& source, const ConvertResult& result) {
        switch (result.outcome) {
            case ConvertOutcome::SourceNotLoadable:
                reporter_.Failure(kErrorLoadingFile, source, result.error);
                return;
            case ConvertOutcome::PageNotWritable:
                reporter_.Failure(kErrorWritingFile,
                                  result.pagePath.empty() ? "standard output" : result.pagePath,
                                  result.error);
                return;
            case ConvertOutcome::PageWritten:
            case ConvertOutcome::Cancelled:
                break;
        }
        if (result.stylesheet == StylesheetOutcome::NotWritable) {
            reporter_.Failure(kErrorWritingFile, result.stylesheetPath, result.stylesheetError);
        }
    }

    void Indexed(const std::string& page) {
        if (!line_.index) return;
        std::lock_guard<std::mutex> lock(indexMutex_);
        pages_.push_back(page);
    }

    void WriteIndex() {
        std::error_code ec;
        fs::path current = fs::current_path(ec);
        fs::path top = (current / indexFolder_).lexically_normal();
        const fs::path place = FolderPlace(indexFolder_);
        std::vector<IndexEntry> entries;
        // A page written more than once (its source named again, as "s" and "./s"
        // or through a link) is listed once, by the first of its paths in order,
        // whichever job wrote it first.
        std::sort(pages_.begin(), pages_.end());
        std::set<std::pair<dev_t, ino_t>> listed;
        for (const std::string& page : pages_) {
            struct stat st;
            if (stat(page.c_str(), &st) == 0 && !listed.insert({st.st_dev, st.st_ino}).second)
                continue;
            // A link reads as the paths were given, unless a ".." after a link
            // to a folder makes that another file: then from where the index
            // lies to where the page does.
            fs::path link = (current / page).lexically_normal().lexically_relative(top);
            if (!fs::equivalent(place / link, page, ec))
                link = fs::path(Place(page)).lexically_relative(place);
            std::string text = link.string();
            // The source's name: the page's less its suffix.
            entries.push_back({text.substr(0, text.size() - kPageSuffixLength), text});
        }
        std::string path = (fs::path(indexFolder_) / "index.htm").string();
        Report(path, WriteIndexPage(path, std::move(entries), line_.stylesheet));
    }

    const CommandLine& line_;
    const std::atomic<bool>& stop_;
    Reporter reporter_;
    // -o - or a path that names standard output.
    const bool toStandardOutput_;
    ConvertOptions options_;
    std::string indexFolder_;
    std::string indexPath_;  // as Place gives it
    std::mutex indexMutex_;
    std::vector<std::string> pages_;
    // With an output folder: the place of each page of the run, and the source
    // it is the page of; and where each folder of the pages lies, as FolderPlace
    // gives it (see Lands). Only the walk uses them.
    std::map<std::string, std::string> claims_;
    std::map<std::string, fs::path> folderPlaces_;
};

}  // namespace

int ConvertNamedSources(const CommandLine& line, const std::atomic<bool>& stop) {
    return Conversions(line, stop).Run();
}
