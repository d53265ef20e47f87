// The web face under load: vornweb serving a scratch directory on the
// loopback, driven over HTTP by libcurl.
//   1. 50 evaluators at once, 20 saves each, on a 1,000-leaf tree: the
//      median and p99 of a save, and every final values file compared with
//      what its evaluator last saw saved.
//   2. The evaluator's page of a 10,000-leaf tree.
//   3. The server's memory for each idle connection.
//   4. wrk's figures for a static file and for the page, where wrk is on
//      the PATH.
// Every request goes to 127.0.0.1 and every loop is bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "testing/weights_writer.h"

namespace fs = std::filesystem;

namespace {

// Fifty threads of SavesEach saves give 1,000 timings when all sessions open. The start barrier is
// built with this count, so the number of threads that arrive at it has to match.
constexpr int Evaluators = 50;
constexpr int SavesEach = 20;
// The cells of one save are distinct, so the tree must have at least this many cells or the
// choosing loop in RunEvaluator would not end.
constexpr int CellsPerSave = 5;
// Must equal the number of OptionNames: the weights files are written from the names, while the
// cell counts come from this figure.
constexpr int Options = 4;
const std::vector<std::string> OptionNames = {"North", "East", "South", "West"};

// Milliseconds on a steady clock with no meaningful zero, so just the difference of two calls says
// anything.
double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A program's standard output, run in `directory`.
std::string Output(const std::string& command) {
  // The command goes through the shell. Its exit status is dropped, and a pipe that cannot be
  // opened gives an empty text, so callers judge success by what was printed.
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  pclose(pipe);
  return text;
}

// Keeps blanks and shell characters literal in the commands passed to Output; the text itself must
// hold no single quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// vornweb serve as a child, on a port of the system's choosing.
struct Server {
  // -1 while no child is running; StopServer relies on it.
  pid_t Pid = -1;
  std::string Base;  // http://127.0.0.1:PORT
};

// A port of the loopback that is free now.
int FreePort() {
  // The zeroed sin_port asks the kernel to choose a port, and getsockname then tells which one it
  // was. The result is 0 when either call fails.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

// Forks the server with its standard error on a pipe and waits until it announces its address
// there. After true, Pid and Base are set and the caller must end the child with StopServer.
bool StartServer(const std::string& vornweb, const fs::path& directory, Server& server) {
  const std::string listen = "127.0.0.1:" + std::to_string(FreePort());
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  server.Pid = fork();
  if (server.Pid == 0) {
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // The directory changes before execl, so the path in vornweb must be absolute, as main makes
    // it.
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl(vornweb.c_str(), vornweb.c_str(), "serve", "--listen", listen.c_str(), static_cast<char*>(nullptr));
    // _exit, not exit, so that the child does not flush stdio buffers copied from the parent or
    // run its exit handlers.
    _exit(127);
  }
  // With the parent's copy of the write end closed, read reports the end of the file once the
  // server exits; otherwise it would go on waiting.
  close(pipeEnds[1]);
  std::string said;
  const std::regex serving("serving .* on (http://127\\.0\\.0\\.1:[0-9]+)");
  std::smatch match;
  char buffer[512];
  const double until = Now() + 20000;
  while (Now() < until) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    // The announcement may arrive in pieces, so the text is gathered and the whole of it searched
    // after each read.
    said.append(buffer, static_cast<std::size_t>(got));
    if (std::regex_search(said, match, serving)) {
      server.Base = match[1];
      // The rest of what the server says goes nowhere; the pipe stays open
      // so that its writes never fail.
      std::thread([fd = pipeEnds[0]] {
        // Runs until the server exits and its end of the pipe closes. The descriptor is captured
        // by value because StartServer has returned by then.
        char sink[4096];
        while (read(fd, sink, sizeof sink) > 0) {
        }
        close(fd);
      }).detach();
      return true;
    }
  }
  std::fprintf(stderr, "web_bench: vornweb did not start: %s\n", said.c_str());
  return false;
}

void StopServer(Server& server) {
  // Besides making a second call harmless, this keeps 0 and -1 away from kill, which would take
  // them as a whole group of processes.
  if (server.Pid <= 0) return;
  kill(server.Pid, SIGTERM);
  int status = 0;
  // Waiting reaps the child and means that the server has finished with its files before Panel
  // reads them.
  waitpid(server.Pid, &status, 0);
  server.Pid = -1;
}

// The /join/TOKEN paths that `vornweb invite` printed, in order.
std::vector<std::string> JoinPaths(const std::string& printed) {
  std::vector<std::string> paths;
  const std::regex link("/join/[0-9A-Za-z_-]+");
  for (std::sregex_iterator it(printed.begin(), printed.end(), link), end; it != end; ++it) paths.push_back(it->str());
  return paths;
}

// libcurl's write callback. It may be called several times for one body, hence the append, and
// returning a count other than the one given would make curl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

// The loopback address of the machine numbered `machine` (from 0), so that
// each evaluator comes from an address of its own, as over a network.
std::string LoopbackAddress(int machine) {
  return "127.0." + std::to_string(machine / 250) + "." + std::to_string(2 + machine % 250);
}

// One browser: a curl handle that keeps its cookies, sending from `from`.
struct Client {
  CURL* Handle = curl_easy_init();
  std::string Base;
  std::string From;

  Client(std::string base, std::string from) : Base(std::move(base)), From(std::move(from)) {
    // The host! prefix makes curl take the text as an address and not as the name of an interface.
    // curl copies the string, so the temporary may go.
    curl_easy_setopt(Handle, CURLOPT_INTERFACE, ("host!" + From).c_str());
    // Setting this option switches on curl's cookie engine, so the session cookie set while
    // joining goes back with later requests on this handle.
    curl_easy_setopt(Handle, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(Handle, CURLOPT_TIMEOUT, 30L);
    // Clients run in many threads at once, where curl must not use signals for its timeouts.
    curl_easy_setopt(Handle, CURLOPT_NOSIGNAL, 1L);
  }
  ~Client() { curl_easy_cleanup(Handle); }
  // A copy would clean up the same curl handle twice.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  long Get(const std::string& path, std::string& body) {
    body.clear();
    // Puts the handle back to GET, since the method of an earlier PostJson would otherwise stay
    // set.
    curl_easy_setopt(Handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(Handle, CURLOPT_URL, (Base + path).c_str());
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, nullptr);
    return Perform();
  }

  long PostJson(const std::string& path, const std::string& form, std::string& body) {
    body.clear();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: application/json");
    headers = curl_slist_append(headers, ("Origin: " + Base).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(Handle, CURLOPT_URL, (Base + path).c_str());
    // Makes the request a POST. curl keeps just the pointer, so the form has to live until Perform
    // returns, which the caller's string does.
    curl_easy_setopt(Handle, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(Handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, headers);
    const long status = Perform();
    // The handle must let go of the header list before it is freed, or the next request could read
    // freed memory.
    curl_easy_setopt(Handle, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return status;
  }

  // Returns the HTTP status, error statuses such as 403 included, or 0 when no complete answer
  // came, for instance after the 30-second timeout.
  long Perform() {
    if (curl_easy_perform(Handle) != CURLE_OK) return 0;
    long status = 0;
    curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

  // "NAME=VALUE" of the session cookie, for wrk.
  std::string Cookie() {
    curl_slist* cookies = nullptr;
    std::string pair;
    if (curl_easy_getinfo(Handle, CURLINFO_COOKIELIST, &cookies) == CURLE_OK && cookies != nullptr) {
      std::istringstream fields(cookies->data);  // Netscape format: tab-separated, name and value last
      std::vector<std::string> parts;
      for (std::string part; std::getline(fields, part, '\t');) parts.push_back(part);
      // A cookie line has seven fields, so the name is parts[5] and the value parts[6]. An empty
      // value yields six parts, as getline gives nothing after the last tab, and the result is
      // then empty.
      if (parts.size() >= 7) pair = parts[5] + "=" + parts[6];
    }
    curl_slist_free_all(cookies);
    return pair;
  }
};

// The value of the hidden field `name` of a page.
std::string HiddenField(const std::string& page, const std::string& name) {
  // Matches the attributes in exactly this order and spacing: name="version" value="7" gives 7.
  // The value is returned as it stands in the page, with no entities decoded.
  const std::string start = "name=\"" + name + "\" value=\"";
  const std::size_t at = page.find(start);
  if (at == std::string::npos) return "";
  const std::size_t from = at + start.size();
  return page.substr(from, page.find('"', from) - from);
}

// Opens the session and reads the page's guard and version; `problem`
// says what went wrong.
bool Join(Client& client, const std::string& joinPath, std::string& csrf, std::string& version, std::string& problem) {
  std::string body;
  long status = client.Get(joinPath, body);
  // The client follows no redirects, so the join path itself must answer 200 before the page is
  // asked for.
  if (status == 200) status = client.Get("/", body);
  if (status != 200) {
    problem = "opening the session: " + std::to_string(status) + " " + body.substr(0, 200);
    return false;
  }
  csrf = HiddenField(body, "csrf");
  version = HiddenField(body, "version");
  return !csrf.empty() && !version.empty();
}

std::string Escaped(const std::string& text) {
  std::string out;
  // Unsigned, because isalnum must not be given a negative value, as a byte above 127 could be in
  // a plain char. A slash becomes %2F, which with its terminator fills the four characters of hex.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

double Percentile(std::vector<double> sorted, double share) {
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  // For 1,000 timings the median is index 500 and p99 index 990. A share of 1.0 gives 1000, which
  // the minimum brings back to 999, the slowest.
  const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(share * static_cast<double>(sorted.size())));
  return sorted[at];
}

// The values a values file holds: the last two bytes of each cell, after
// the header.
std::vector<std::int16_t> FileValues(const fs::path& file, std::size_t cells) {
  const std::string bytes = ReadFileBytes(file.string());
  std::vector<std::int16_t> values;
  // A file too short for its cells gives an empty list, which differs from what the evaluator
  // saved, so Panel counts it as lost.
  if (bytes.size() < cells * 2) return values;
  const std::size_t from = bytes.size() - cells * 2;
  for (std::size_t k = 0; k < cells; ++k) {
    const auto low = static_cast<unsigned char>(bytes[from + 2 * k]);
    const auto high = static_cast<unsigned char>(bytes[from + 2 * k + 1]);
    // The low byte comes first: the bytes 0x2C 0x01 make 300, and 0xFF 0xFF make -1 through the
    // signed type.
    values.push_back(static_cast<std::int16_t>(low | (high << 8)));
  }
  return values;
}

// Each thread writes to a run of its own, and Panel reads them after joining the threads, so no
// lock is needed.
struct EvaluatorRun {
  std::vector<double> SaveMs;
  std::vector<std::int16_t> Saved;  // every cell as the last save the server confirmed left it
  // Counts each save that was not confirmed: another status than 200, no answer at all, or an
  // answer without a version string.
  int Refused = 0;
  bool Joined = false;
  std::string Problem;  // the first thing that went wrong
};

// One evaluator's thread: joins, waits for the others, then sends its saves one after another,
// passing on the version from the last confirmed answer. Its client is its own, since a curl
// handle must not be used by two threads at once.
void RunEvaluator(const std::string& base, const std::string& joinPath, std::size_t cells, int number,
                  std::barrier<>& start, EvaluatorRun& run) {
  Client client(base, LoopbackAddress(number));
  // A fixed seed for each evaluator, 1000 to 1049, repeats the same cells and values from run to
  // run.
  const unsigned seed = 1000 + static_cast<unsigned>(number);
  std::string csrf;
  std::string version;
  // Cells that were not saved are expected to read as zero in the final file.
  run.Saved.assign(cells, 0);
  run.Joined = Join(client, joinPath, csrf, version, run.Problem);
  // Reached even when joining failed, because the barrier waits for all the evaluators and the
  // rest would otherwise hang.
  start.arrive_and_wait();
  if (!run.Joined) return;
  std::mt19937 random(seed);
  // What the form holds now, ahead of run.Saved until the server confirms it.
  std::vector<std::int16_t> typed = run.Saved;
  for (int save = 0; save < SavesEach; ++save) {
    std::string form = "csrf=" + Escaped(csrf) + "&version=" + Escaped(version);
    std::vector<std::size_t> chosen;
    while (chosen.size() < static_cast<std::size_t>(CellsPerSave)) {
      const std::size_t cell = random() % cells;
      if (std::find(chosen.begin(), chosen.end(), cell) != chosen.end()) continue;
      chosen.push_back(cell);
      // Values run from 1 to 100, so a saved cell never looks like an untouched zero.
      typed[cell] = static_cast<std::int16_t>(1 + random() % 100);
      form += "&c" + std::to_string(cell) + "=" + std::to_string(typed[cell]);
    }
    std::string body;
    const double began = Now();
    const long status = client.PostJson("/save", form, body);
    // The time covers the request and its whole answer, but neither building the form nor parsing
    // the reply.
    run.SaveMs.push_back(Now() - began);
    // With exceptions off, a body that is not JSON gives a discarded value, which fails is_object
    // and counts as a refused save.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (status == 200 && answer.is_object() && answer.contains("version") && answer["version"].is_string()) {
      version = answer["version"].get<std::string>();
      run.Saved = typed;
    } else {
      ++run.Refused;
      // Takes back the unconfirmed cells, so that a later confirmed save does not bring them into
      // run.Saved although that form never sent them.
      typed = run.Saved;
      if (run.Problem.empty()) run.Problem = "a save: " + std::to_string(status) + " " + body.substr(0, 200);
    }
  }
}

bool Panel(const std::string& vornweb, const fs::path& root) {
  const fs::path directory = root / "panel";
  // Values files left from an earlier run would upset the comparison with run.Saved, which starts
  // from zeros.
  fs::remove_all(directory);
  fs::create_directories(directory);
  const int leaves = 1000;
  // 1,000 leaves by 4 options make 4,000 cells, so FileValues reads the last 8,000 bytes of each
  // file.
  const std::size_t cells = static_cast<std::size_t>(leaves) * Options;
  WriteFileBytes((directory / "PANEL.WGT").string(), WideWeightsFileBytes(leaves, OptionNames));
  std::string names;
  for (int k = 1; k <= Evaluators; ++k) names += " E" + std::to_string(k);
  const std::vector<std::string> joins =
      JoinPaths(Output("cd " + Quoted(directory.string()) + " && " + Quoted(vornweb) + " invite" + names));
  if (joins.size() != static_cast<std::size_t>(Evaluators)) {
    std::fprintf(stderr, "web_bench: vornweb invite gave %zu links\n", joins.size());
    return false;
  }
  Server server;
  if (!StartServer(vornweb, directory, server)) return false;
  // Sized before the threads start and not resized after, since they hold references into it.
  std::vector<EvaluatorRun> runs(Evaluators);
  std::barrier<> start(Evaluators);
  std::vector<std::thread> threads;
  // This total also includes opening the sessions, unlike the times of the single saves.
  const double began = Now();
  for (int k = 0; k < Evaluators; ++k) {
    threads.emplace_back(RunEvaluator, server.Base, joins[static_cast<std::size_t>(k)], cells, k, std::ref(start),
                         std::ref(runs[static_cast<std::size_t>(k)]));
  }
  for (std::thread& thread : threads) thread.join();
  const double took = Now() - began;
  // Must come before the files are compared, so that the server can no longer write to them.
  StopServer(server);

  std::vector<double> all;
  int refused = 0;
  int lost = 0;
  int unjoined = 0;
  for (int k = 0; k < Evaluators; ++k) {
    const EvaluatorRun& run = runs[static_cast<std::size_t>(k)];
    unjoined += run.Joined ? 0 : 1;
    refused += run.Refused;
    all.insert(all.end(), run.SaveMs.begin(), run.SaveMs.end());
    std::string file = "E";
    file += std::to_string(k + 1);
    file += ".VAL";
    if (FileValues(directory / file, cells) != run.Saved) ++lost;
  }
  std::printf("web: %d evaluators at once, %d saves each of %d cells, on %d leaves x %d options (%.1f s in all)\n",
              Evaluators, SavesEach, CellsPerSave, leaves, Options, took / 1000);
  std::printf("web:   a save: median %.1f ms, p99 %.1f ms, slowest %.1f ms (target: p99 under 50 ms)\n",
              Percentile(all, 0.5), Percentile(all, 0.99), Percentile(all, 1.0));
  std::printf("web:   %zu saves, %d refused, %d sessions not opened; final files unlike the last save seen: %d of %d\n",
              all.size(), refused, unjoined, lost, Evaluators);
  // One fault of each kind is printed, found by how the problem's text begins, so a failed opening
  // does not hide a refused save.
  for (const char* kind : {"opening", "a save"}) {
    for (const EvaluatorRun& run : runs) {
      if (run.Problem.rfind(kind, 0) == 0) {
        std::printf("web:   the first fault met, %s\n", run.Problem.c_str());
        break;
      }
    }
  }
  // The timings have no say here: missing the printed p99 target does not fail the run.
  return lost == 0 && refused == 0 && unjoined == 0;
}

// Connections that asked for one small file and then stay open, idle,
// `perAddress` from each loopback address; only those that got their
// answer are kept.
std::vector<int> IdleConnections(int port, int count, int perAddress) {
  std::vector<int> sockets;
  for (int k = 0; k < count; ++k) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, LoopbackAddress(k / perAddress).c_str(), &from.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
      close(fd);
      // The first failure to open a connection ends the loop, and the ones gathered so far are
      // still returned.
      break;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      break;
    }
    // HTTP/1.1 keeps a connection open unless told otherwise, so this request leaves it idle once
    // answered.
    const std::string request = "GET /static/form.css HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
      close(fd);
      break;
    }
    // The answer's head and body: read until the body's length is in.
    std::string answer;
    char buffer[8192];
    // A recv that gets nothing for five seconds fails, which ends the reading of this answer.
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::size_t need = std::string::npos;
    while (need == std::string::npos || answer.size() < need) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      answer.append(buffer, static_cast<std::size_t>(got));
      const std::size_t head = answer.find("\r\n\r\n");
      const std::size_t length = answer.find("Content-Length: ");
      // The length has to stand before the blank line, so that the same words in a body are not
      // taken for the header.
      if (head != std::string::npos && length != std::string::npos && length < head) {
        // The 4 is the blank line's characters and the 16 those of the header's name, colon and
        // blank. A head ending at 120 and a length of 350 make 474 bytes to wait for.
        need = head + 4 + std::stoul(answer.substr(length + 16));
      }
    }
    if (need != std::string::npos && answer.size() >= need && answer.rfind("HTTP/1.1 200", 0) == 0) {
      sockets.push_back(fd);
    } else {
      close(fd);
    }
  }
  return sockets;
}

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // atol skips the blanks after the six characters of the name and stops at the unit, so "VmRSS:
    // 12345 kB" gives 12345. Without such a line the result is 0.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void Wrk(const std::string& url, const std::string& cookie, const char* what) {
  // The shell prints where wrk is found, or nothing when it is not on the PATH.
  if (Output("command -v wrk").empty()) {
    std::printf("web: wrk is not installed; no wrk figures for %s\n", what);
    return;
  }
  const std::string header = cookie.empty() ? "" : " -H " + Quoted("Cookie: " + cookie);
  const std::string said = Output("wrk -t 2 -c 16 -d 5s --latency" + header + " " + Quoted(url) + " 2>&1");
  std::printf("web: wrk, 2 threads, 16 connections, 5 s, %s:\n", what);
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    // Keeps the speed, the latency lines and the signs of failure, so that a run that got error
    // pages is not read as a good figure.
    if (line.find("Requests/sec") != std::string::npos || line.find("Latency") != std::string::npos ||
        line.find("50%") != std::string::npos || line.find("99%") != std::string::npos ||
        line.find("Non-2xx") != std::string::npos || line.find("errors") != std::string::npos) {
      std::printf("web:   %s\n", line.c_str());
    }
  }
}

bool BigPage(const std::string& vornweb, const fs::path& root) {
  const fs::path directory = root / "big";
  fs::remove_all(directory);
  fs::create_directories(directory);
  const int leaves = 10000;
  WriteFileBytes((directory / "BIG.WGT").string(), WideWeightsFileBytes(leaves, OptionNames));
  const std::vector<std::string> joins =
      JoinPaths(Output("cd " + Quoted(directory.string()) + " && " + Quoted(vornweb) + " invite Reader"));
  if (joins.size() != 1) return false;
  Server server;
  if (!StartServer(vornweb, directory, server)) return false;
  Client client(server.Base, LoopbackAddress(0));
  std::string csrf;
  std::string version;
  std::string problem;
  // Join has already fetched the page once, so the first request for it is not among the twenty
  // timed ones.
  bool fine = Join(client, joins[0], csrf, version, problem);
  if (!fine) std::printf("web: the page of 10,000 leaves: %s\n", problem.c_str());
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int k = 0; k < 20 && fine; ++k) {
    std::string body;
    const double began = Now();
    fine = client.Get("/", body) == 200;
    times.push_back(Now() - began);
    bytes = body.size();
  }
  if (fine) {
    std::printf("web: the evaluator's page of %d leaves x %d options (%.1f MB): median %.1f ms, slowest %.1f ms "
                "of 20 (target: under 200 ms)\n",
                leaves, Options, static_cast<double>(bytes) / 1e6, Percentile(times, 0.5), Percentile(times, 1.0));
  }

  const int port = std::atoi(server.Base.substr(server.Base.rfind(':') + 1).c_str());
  // Read after the page has been served, so the memory that took is in both figures. The client's
  // own connection, if kept, is no part of the idle count either.
  const long before = ResidentKilobytes(server.Pid);
  const int wanted = 100;
  std::vector<int> idle = IdleConnections(port, wanted, 10);
  // Gives the server half a second to settle before its memory is read again.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long after = ResidentKilobytes(server.Pid);
  if (!idle.empty()) {
    // A rise from 9,000 to 9,800 kB over 100 connections would print as 8.0 kB each.
    std::printf("web: %zu idle connections (of %d opened): the server's resident memory %ld kB -> %ld kB, %.1f kB each\n",
                idle.size(), wanted, before, after, static_cast<double>(after - before) / static_cast<double>(idle.size()));
  }
  // Closed before wrk runs, so that its figures are not taken with the idle connections still
  // open.
  for (int fd : idle) close(fd);

  if (fine) {
    Wrk(server.Base + "/static/form.js", "", "the page's script");
    // The page belongs to a session, so wrk has to send the cookie this client was given.
    Wrk(server.Base + "/", client.Cookie(), "the evaluator's page of 10,000 leaves");
  }
  StopServer(server);
  return fine;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: web_bench VORNWEB DATA_DIRECTORY\n");
    return 2;
  }
  // Made absolute because both the shell commands and the server's child change directory before
  // using it.
  const std::string vornweb = fs::absolute(argv[1]).string();
  const fs::path root = fs::absolute(argv[2]);
  fs::create_directories(root);
  // A send on a connection the server has closed then returns an error, where the signal would end
  // the benchmark.
  signal(SIGPIPE, SIG_IGN);
  // Done before any thread starts, as curl's global setup should not run beside other threads.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const bool panel = Panel(vornweb, root);
  // Runs even if the panel failed, so that both sets of figures are printed; the exit status joins
  // the two results.
  const bool page = BigPage(vornweb, root);
  curl_global_cleanup();
  return panel && page ? 0 : 1;
}
