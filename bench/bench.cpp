// SPDX-License-Identifier: MIT
// Throughput and memory of the conversion on real code, against a floor: the
// time it takes only to read the source and write a file of the page's size.
// Beside it, what the conversion costs besides converting: loading the source and
// writing the finished page's bytes through the file layer, as the road does.
//
//   buildhtml_bench                  the machine's C++ headers, about 12 MB, 7 runs
//   buildhtml_bench --mb 100         the headers repeated up to 100 MB
//   buildhtml_bench --many 10000 --cli build/bin/buildhtml
//                                    one buildhtml call over 10 000 small files,
//                                    against one over 100 of them
//   buildhtml_bench --tree --cli build/bin/buildhtml
//                                    buildhtml -r over a copy of /usr/include,
//                                    with -j 1 and with a job per core
//   buildhtml_bench --programs --cli build/bin/buildhtml
//                                    buildhtml over the headers as a whole
//                                    program, against a program that only
//                                    reads them and writes the page's size
//
// Each figure is printed; nothing is asserted.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConvertFile.h"
#include "FileStream.h"
#include "MemC.h"
#include "PageText.h"
#include "SourceTree.h"

namespace {

// A new folder under $TMPDIR (or /tmp) for the benchmark's files, removed with
// all it holds however the benchmark ends.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/buildhtml-bench-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // "" when it could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

double Mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// Peak resident memory of this process so far, in bytes.
double PeakRss() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024.0;
}

void CollectFiles(const std::string& dir, std::vector<std::string>& files) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            CollectFiles(path, files);
        } else if (S_ISREG(st.st_mode)) {
            files.push_back(path);
        }
    }
    closedir(d);
    std::sort(files.begin(), files.end());
}

// Writes the C++ headers one after another to path, repeated until at least
// minBytes are written (once when minBytes is 0). Returns the bytes written.
size_t MakeCorpus(const std::string& path, size_t minBytes) {
    std::vector<std::string> files;
    DIR* d = opendir("/usr/include/c++");
    if (d) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.')
                CollectFiles(std::string("/usr/include/c++/") + e->d_name, files);
        }
        closedir(d);
    }
    std::ofstream out(path, std::ios::binary);
    size_t written = 0;
    std::vector<char> buffer(1 << 16);
    do {
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
                out.write(buffer.data(), in.gcount());
                written += static_cast<size_t>(in.gcount());
            }
        }
    } while (written > 0 && written < minBytes);
    return written;
}

// The bytes of the longest line in the file at path, its line end not counted.
size_t LongestLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    size_t longest = 0;
    for (std::string line; std::getline(in, line);) longest = std::max(longest, line.size());
    return longest;
}

// What no conversion can beat: reads the source whole, as the conversion loads it,
// and writes pageSize bytes from memory to a new file at page, through the same
// size of buffer as the page's. Returns the seconds it took, or -1. The page is
// removed after the clock stops unless it is to be kept.
double Floor(const std::string& source, size_t sourceSize, const std::string& page, size_t pageSize,
             bool keepPage = false) {
    unlink(page.c_str());
    auto start = std::chrono::steady_clock::now();
    // The streams' sizes are 32-bit, as is the block's.
    if (sourceSize > UINT32_MAX) return -1;
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    // Into a block made as the one the source is loaded into.
    char* bytes = static_cast<char*>(MemAllocBlock(static_cast<unsigned>(sourceSize), nullptr));
    size_t got = 0;
    while (bytes && got < sourceSize) {
        ssize_t n = read(in, bytes + got, sourceSize - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(in);
    MemFreeBlock(bytes, nullptr);
    int out = open(page.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || got < sourceSize) return -1;
    static char chunk[64 * 1024];
    std::memset(chunk, 'x', sizeof chunk);
    for (size_t left = pageSize; left > 0;) {
        size_t take = std::min(left, sizeof chunk);
        if (write(out, chunk, take) != static_cast<ssize_t>(take)) return -1;
        left -= take;
    }
    if (close(out) != 0) return -1;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!keepPage) unlink(page.c_str());
    return took.count();
}

// The page's own bytes as the converter hands them over (line feeds without their
// CR), read from the page at path.
std::string PageAsHandedOver(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string lines;
    lines.reserve(page.size());
    for (size_t i = 0; i < page.size(); ++i) {
        if (!(page[i] == '\r' && i + 1 < page.size() && page[i + 1] == '\n')) lines += page[i];
    }
    return lines;
}

// What the conversion costs besides converting: loads the source as the road does
// and writes the finished page's bytes through the file layer in text mode, in
// pieces of the page writer's size, to a temporary file renamed into place.
// Returns the seconds it took, or -1.
double LoadAndWrite(const std::string& source, const std::string& lines, const std::string& page) {
    unlink(page.c_str());
    auto start = std::chrono::steady_clock::now();
    CMemoryStream input;
    CFileStream output;
    if (!input.Open(source.c_str(), OPEN_READ, nullptr) ||
        !output.OpenBeside(page.c_str(), OPEN_WRITE, 0644)) {
        return -1;
    }
    constexpr size_t kPiece = 64 * 1024;
    for (size_t at = 0; at < lines.size(); at += kPiece) {
        unsigned take = static_cast<unsigned>(std::min(kPiece, lines.size() - at));
        if (output.Write(lines.data() + at, take) != take) return -1;
    }
    if (!output.CloseIntoPlace(true)) return -1;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    unlink(page.c_str());
    return took.count();
}

// Seconds one conversion of source took, or -1.
double TimeConversion(const std::string& source) {
    auto start = std::chrono::steady_clock::now();
    ConvertOutcome outcome = ConvertFile(source).outcome;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return outcome == ConvertOutcome::PageWritten ? took.count() : -1;
}

struct Spread {
    double median, min, max;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

int Throughput(size_t minMb, int runs) {
    ScratchFolder scratch;
    const std::string& dir = scratch.path();
    if (dir.empty()) return 1;
    std::string source = dir + "/corpus.cpp";
    size_t bytes = MakeCorpus(source, minMb * 1024 * 1024);
    if (bytes == 0) {
        std::fprintf(stderr, "buildhtml_bench: no headers found under /usr/include/c++\n");
        return 1;
    }
    size_t longest = LongestLine(source);
    std::printf("source: %.1f MiB of C++ headers, longest line %zu bytes\n", Mib(bytes), longest);
    std::string page = PagePathFor(source);
    if (TimeConversion(source) < 0) {
        std::fprintf(stderr, "buildhtml_bench: the conversion failed\n");
        return 1;
    }
    struct stat st;
    stat(page.c_str(), &st);
    size_t pageSize = static_cast<size_t>(st.st_size);
    std::printf("page: %.1f MiB\n", Mib(static_cast<double>(pageSize)));

    // The floor and the two conversions take turns, so that a change in the
    // machine's load falls on all of them alike: once writing a new page (the old
    // one removed before the clock starts), once writing over the page just made,
    // which also costs the system the freeing of the old page. Each conversion is
    // set against the floor of its own turn.
    // The conversion's peak, before the page's bytes are held for the figure below.
    const double peak = PeakRss();
    const std::string lines = PageAsHandedOver(page);
    std::vector<double> floors, fresh, over, freshRatio, overRatio, bare, bareRatio;
    for (int i = 0; i < runs; ++i) {
        double floor = Floor(source, bytes, dir + "/floor.htm", pageSize);
        double loadAndWrite = LoadAndWrite(source, lines, dir + "/written.htm");
        unlink(page.c_str());
        double first = TimeConversion(source);
        double second = TimeConversion(source);
        if (floor <= 0 || loadAndWrite < 0 || first < 0 || second < 0) {
            std::fprintf(stderr, "buildhtml_bench: a run failed\n");
            return 1;
        }
        floors.push_back(floor);
        bare.push_back(loadAndWrite);
        bareRatio.push_back(loadAndWrite / floor);
        fresh.push_back(first);
        over.push_back(second);
        freshRatio.push_back(first / floor);
        overRatio.push_back(second / floor);
    }
    auto rate = [&](double seconds) { return bytes / 1e6 / seconds; };
    Spread f = SpreadOf(floors);
    std::printf(
        "floor, reading the source and writing the page's size: %.1f ms (median of %d runs, %.1f "
        "to %.1f)\n",
        f.median * 1e3, runs, f.min * 1e3, f.max * 1e3);
    Spread b = SpreadOf(bare);
    Spread br = SpreadOf(bareRatio);
    std::printf(
        "loading the source and writing the finished page through the file layer, no "
        "conversion: %.1f ms (median; %.1f to %.1f); %.2f x the floor (median; %.2f to %.2f)\n",
        b.median * 1e3, b.min * 1e3, b.max * 1e3, br.median, br.min, br.max);
    const struct {
        const char* what;
        const std::vector<double>& times;
        const std::vector<double>& ratios;
    } kinds[] = {{"new page", fresh, freshRatio}, {"over the old page", over, overRatio}};
    for (const auto& kind : kinds) {
        Spread t = SpreadOf(kind.times);
        Spread r = SpreadOf(kind.ratios);
        std::printf(
            "conversion, %s: %.1f ms, %.0f MB/s of source (median; best %.0f, worst %.0f); "
            "%.2f x the floor (median; %.2f to %.2f)\n",
            kind.what, t.median * 1e3, rate(t.median), rate(t.min), rate(t.max), r.median, r.min,
            r.max);
    }

    std::printf("peak memory: %.1f MiB (source + longest line + %.1f MiB)\n", Mib(peak),
                Mib(peak - bytes - static_cast<double>(longest)));
    return 0;
}

// Runs cli with args and waits; its wall time in seconds and peak memory, or a
// negative time when it failed.
struct CliRun {
    double seconds;
    double peak;
};
CliRun RunCli(const std::string& cli, std::vector<std::string> args) {
    args.insert(args.begin(), cli);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return {ok ? took.count() : -1, usage.ru_maxrss * 1024.0};
}

// The floor as a program of its own, to set a whole run of buildhtml against:
// this program run again with --floor, which starts, reads and writes as Floor
// does and leaves the page for the next turn to remove, as buildhtml leaves its
// page.
int Programs(const std::string& cli, int runs) {
    ScratchFolder scratch;
    const std::string& dir = scratch.path();
    if (dir.empty()) return 1;
    std::string source = dir + "/corpus.cpp";
    size_t bytes = MakeCorpus(source, 0);
    if (bytes == 0) {
        std::fprintf(stderr, "buildhtml_bench: no headers found under /usr/include/c++\n");
        return 1;
    }
    std::string page = PagePathFor(source);
    // The first run also writes the stylesheet, which later runs find in place.
    if (RunCli(cli, {source}).seconds < 0) {
        std::fprintf(stderr, "buildhtml_bench: %s failed\n", cli.c_str());
        return 1;
    }
    struct stat st;
    if (stat(page.c_str(), &st) != 0) {
        std::fprintf(stderr, "buildhtml_bench: %s wrote no %s\n", cli.c_str(), page.c_str());
        return 1;
    }
    const std::string pageSize = std::to_string(st.st_size);
    const std::string floorPage = dir + "/floor.htm";
    std::printf("source: %.1f MiB of C++ headers; page: %.1f MiB\n", Mib(bytes),
                Mib(static_cast<double>(st.st_size)));
    std::vector<double> floors, conversions, ratios;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
        unlink(floorPage.c_str());
        CliRun floor = RunCli("/proc/self/exe",
                              {"--floor", source, std::to_string(bytes), floorPage, pageSize});
        unlink(page.c_str());
        CliRun conversion = RunCli(cli, {source});
        if (floor.seconds < 0 || conversion.seconds < 0) {
            std::fprintf(stderr, "buildhtml_bench: a run failed\n");
            return 1;
        }
        floors.push_back(floor.seconds);
        conversions.push_back(conversion.seconds);
        ratios.push_back(conversion.seconds / floor.seconds);
        peak = std::max(peak, conversion.peak);
    }
    unlink(floorPage.c_str());
    Spread f = SpreadOf(floors);
    Spread c = SpreadOf(conversions);
    Spread r = SpreadOf(ratios);
    std::printf(
        "floor program, reading the source and writing the page's size: %.1f ms (median of "
        "%d runs, %.1f to %.1f)\n",
        f.median * 1e3, runs, f.min * 1e3, f.max * 1e3);
    std::printf(
        "%s, a new page: %.1f ms (median; %.1f to %.1f); %.2f x the floor program "
        "(median; %.2f to %.2f); peak memory %.1f MiB\n",
        cli.c_str(), c.median * 1e3, c.min * 1e3, c.max * 1e3, r.median, r.min, r.max, Mib(peak));
    return 0;
}

// Peak memory, in bytes, of one run of cli over count small files made in dir.
double CliPeak(const std::string& cli, const std::string& dir, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(dir + "/f" + std::to_string(i) + ".cpp");
        std::ofstream(names.back())
            << "// file " << i << "\nint f" << i << "() { return " << i << "; }\n";
    }
    CliRun run = RunCli(cli, names);
    for (const std::string& n : names) {
        unlink(n.c_str());
        unlink((n + ".htm").c_str());
    }
    unlink((dir + "/" + kStylesheetName).c_str());
    if (run.seconds < 0) {
        std::fprintf(stderr, "buildhtml_bench: %s failed\n", cli.c_str());
        return -1;
    }
    return run.peak;
}

int ManyFiles(const std::string& cli, int count) {
    ScratchFolder scratch;
    const std::string& dir = scratch.path();
    if (dir.empty()) return 1;
    double few = CliPeak(cli, dir, 100);
    auto start = std::chrono::steady_clock::now();
    double many = CliPeak(cli, dir, count);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (few < 0 || many < 0) return 1;
    std::printf("buildhtml over 100 files: peak memory %.1f MiB\n", Mib(few));
    std::printf("buildhtml over %d files: peak memory %.1f MiB, %.2f s\n", count, Mib(many),
                took.count());
    return 0;
}

// Copies every regular file below from into to, keeping the folders; returns
// the number of C and C++ sources among them and their bytes.
void CopyTree(const std::string& from, const std::string& to, size_t* sources, double* bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec) || !it->is_regular_file(ec)) continue;
        fs::path target = fs::path(to) / it->path().lexically_relative(from);
        fs::create_directories(target.parent_path(), ec);
        if (!fs::copy_file(it->path(), target, ec)) continue;
        if (IsSourceName(target.filename().string())) {
            ++*sources;
            *bytes += static_cast<double>(fs::file_size(target, ec));
        }
    }
}

// Removes the pages and stylesheets a run wrote below dir.
void RemovePages(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> written;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsPageName(name) || name == kStylesheetName) written.push_back(it->path());
    }
    for (const fs::path& p : written) fs::remove(p, ec);
}

// One buildhtml -r over a copy of /usr/include, with one job and with the
// default of one per core, side by side, several times each.
int Tree(const std::string& cli, int runs) {
    ScratchFolder scratch;
    const std::string& dir = scratch.path();
    if (dir.empty()) return 1;
    std::string tree = dir + "/include";
    size_t sources = 0;
    double bytes = 0;
    CopyTree("/usr/include", tree, &sources, &bytes);
    if (sources == 0) {
        std::fprintf(stderr, "buildhtml_bench: no sources found under /usr/include\n");
        return 1;
    }
    cpu_set_t set;
    int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    std::printf("tree: %zu C and C++ sources, %.1f MiB, below a copy of /usr/include; %d cores\n",
                sources, Mib(bytes), cores);
    std::vector<double> one, all;
    double peakOne = 0, peakAll = 0;
    for (int i = 0; i < runs; ++i) {
        for (bool serial : {true, false}) {
            RemovePages(tree);
            std::vector<std::string> args = {"-r", "--no-stylesheet", tree};
            if (serial) args.insert(args.begin(), {"-j", "1"});
            CliRun run = RunCli(cli, args);
            if (run.seconds < 0) {
                std::fprintf(stderr, "buildhtml_bench: %s failed on the tree\n", cli.c_str());
                return 1;
            }
            (serial ? one : all).push_back(run.seconds);
            double& peak = serial ? peakOne : peakAll;
            peak = std::max(peak, run.peak);
        }
    }
    std::sort(one.begin(), one.end());
    std::sort(all.begin(), all.end());
    auto report = [&](const char* what, const std::vector<double>& times, double peak) {
        double median = times[times.size() / 2];
        std::printf(
            "%s: %.0f files/s, %.0f MB/s of source (median of %d runs: %.2f s, min %.2f, max "
            "%.2f), "
            "peak memory %.1f MiB\n",
            what, sources / median, bytes / 1e6 / median, runs, median, times.front(), times.back(),
            Mib(peak));
    };
    report("-j 1", one, peakOne);
    report("-j (default)", all, peakAll);
    double speedup = one[one.size() / 2] / all[all.size() / 2];
    int counted = std::min(cores, 8);
    std::printf("speed-up: %.1f x on %d cores (%.2f x per core of the first %d; target 0.70)\n",
                speedup, cores, speedup / counted, counted);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    size_t mb = 0;
    int runs = 7;
    int many = 0;
    bool tree = false;
    bool programs = false;
    std::string cli = "build/bin/buildhtml";
    // The floor program of --programs: --floor SOURCE BYTES PAGE PAGEBYTES.
    if (argc == 6 && std::string(argv[1]) == "--floor") {
        return Floor(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4],
                     std::strtoul(argv[5], nullptr, 10), true) < 0
                   ? 1
                   : 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--mb" && i + 1 < argc) {
            mb = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--many" && i + 1 < argc) {
            many = std::atoi(argv[++i]);
        } else if (arg == "--tree") {
            tree = true;
        } else if (arg == "--programs") {
            programs = true;
        } else if (arg == "--cli" && i + 1 < argc) {
            cli = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: buildhtml_bench [--mb N] [--runs N] [--many N | --tree | --programs] "
                "[--cli PATH]\n");
            return 2;
        }
    }
    if (tree) return Tree(cli, std::min(runs, 3));
    if (programs) return Programs(cli, runs);
    return many > 0 ? ManyFiles(cli, many) : Throughput(mb, runs);
}
