// The service client's heavier readers over the fake HTTP seam:
//   - loading a 2,000-channel catalogue (40 groups of 50) into ServiceCatalog,
//     next to the bare fetch of the same answer, which the load includes
//     (fake request, UTF-8 decoding);
//   - the guide questions NowPlaying and NextProgrammes over 500 channels
//     with 48 programmes a day each, three days loaded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/foundation/settings_file.h"
#include "client/service/http_get.h"
#include "client/service/programme_guide.h"
#include "client/service/service_catalog.h"
#include "common/platform/clock.h"
#include "common/platform/files.h"
#include "common/platform/message_target.h"
#include "common/platform/testing/fake_http.h"

namespace kavrel {
namespace {

constexpr char16_t kServer[] = u"http://bench";
// Forty groups of fifty, with names distinct by number, so AllChannels, which keeps one channel
// per name, can report all 2,000.
constexpr int kGroups = 40;
constexpr int kChannelsPerGroup = 50;
constexpr int kGuideChannels = 500;
// Forty-eight half-hour slots fill each day from 00:00 to 23:30.
constexpr int kProgrammesPerDay = 48;

std::string Catalogue() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<groups>\n";
  int channel = 0;
  for (int g = 0; g < kGroups; ++g) {
    // Each group carries the name, id and classifyCode attributes the catalogue reader needs; ids
    // start at 100.
    s += "<group name=\"Group " + std::to_string(g) + "\" id=\"" + std::to_string(100 + g) +
         "\" isGroup=\"1\" classifyCode=\"C" + std::to_string(g) + "\">\n";
    for (int c = 0; c < kChannelsPerGroup; ++c, ++channel) {
      const std::string n = std::to_string(channel);
      // The children come in the order the catalogue reader looks them up; every name contains an
      // entity, and every third channel is charged.
      s += "  <channel><id>" + n + "</id><resId>1</resId><code>ch" + n +
           "</code><name>Channel &amp; " + n + "</name><status>1</status><isCharge>" +
           std::to_string(channel % 3 == 0) + "</isCharge></channel>\n";
    }
    s += "</group>\n";
  }
  return s + "</groups>\n";
}

std::string GuideDay() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<result>\n";
  for (int c = 0; c < kGuideChannels; ++c) {
    const std::string n = std::to_string(c);
    s += "<tv><tvId>" + n + "</tvId><resId>1</resId><tvName>Channel " + n + "</tvName>\n";
    for (int p = 0; p < kProgrammesPerDay; ++p) {
      char time[16];
      // Hour p / 2 and minute p % 2 * 30: p = 3 gives 01:30:00.
      std::snprintf(time, sizeof time, "%02d:%02d:00", p / 2, p % 2 * 30);
      s += "  <tvItem><title>Programme " + std::to_string(p) + " on " + n +
           "</title><startDate>2026-12-12 " + time + "</startDate><endDate>2026-12-12 " + time +
           "</endDate><startTime>" + time + "</startTime></tvItem>\n";
    }
    s += "</tv>\n";
  }
  return s + "</result>\n";
}

// A settings file of the benchmark's own, removed afterwards.
class ScratchSettings {
 public:
  // path_ is declared before file_, so it is initialised first and can be handed to the settings
  // file.
  ScratchSettings() : path_(AsciiToText("/tmp/kavrel_service_benchmark.ini")), file_(path_) {}
  // Removes the scratch file so repeated runs start from nothing.
  ~ScratchSettings() { DeleteFileAt(path_); }
  SettingsFile& file() { return file_; }

 private:
  Text path_;
  SettingsFile file_;
};

void BM_CatalogueFetchOnly(benchmark::State& state) {
  FakeHttp http;
  const std::string body = Catalogue();
  http.Answer(kServer, body);
  // The catalogue path is fetched directly, so this timing covers transfer and decoding without
  // parsing.
  const Text url = Text(kServer) + u"/pcTv.action?terminal=2&uuid=U";
  for (auto _ : state) {
    Text answer, error;
    // Both the result and the buffer go through DoNotOptimize, so the fetch cannot be dropped as
    // unused.
    benchmark::DoNotOptimize(HttpGetText(url, answer, error));
    benchmark::DoNotOptimize(answer.data());
  }
  // Iterations times body size gives the throughput of the fetch.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_CatalogueFetchOnly)->Unit(benchmark::kMillisecond);

void BM_CatalogueLoad2000Channels(benchmark::State& state) {
  FakeHttp http;
  ScratchSettings settings;
  const std::string body = Catalogue();
  // The handshake answer carries a uuid, so once Init has stored it and the result, the timed
  // loads can skip a new handshake if that result counts as authorised.
  http.Answer(Text(kServer) + u"/pcAuth.action", "<auth><result>1</result><uuid>U</uuid></auth>");
  http.Answer(Text(kServer) + u"/pcTv.action", body);
  ServiceCatalog catalog(settings.file());
  catalog.Init(nullptr, 0, {kServer});  // the handshake, once
  // Without a loaded catalogue the timings would measure only failing requests.
  if (catalog.catalogResult() != kCatalogueLoaded) {
    state.SkipWithError("the catalogue did not load");
    return;
  }
  // Each iteration fetches and parses the whole catalogue again and swaps the lists.
  for (auto _ : state) benchmark::DoNotOptimize(catalog.LoadCatalog());
  // Read after the loop; AllChannels merges by name, so repeated loads do not grow the count.
  state.counters["channels"] = static_cast<double>(catalog.AllChannels().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_CatalogueLoad2000Channels)->Unit(benchmark::kMillisecond);

// The guide of three days (the same schedule each day) at 12:10 local time.
struct LoadedGuide {
  LoadedGuide() {
    // Every day's request gets the same answer, so the three loaded days are identical.
    http.Answer(Text(kServer) + u"/pcTvNotice.action", GuideDay());
    guide = std::make_unique<ProgrammeGuide>(u"U", kServer, window, clock);
    // Waits for the worker to load the other two days before any timing starts.
    guide->WaitUntilIdle(std::chrono::seconds(60));
  }
  FakeHttp http;
  ManualClock clock{UtcSecondsOf(2026, 12, 12, 12, 10, 0)};
  std::shared_ptr<RecordingMessageTarget> window = std::make_shared<RecordingMessageTarget>();
  std::unique_ptr<ProgrammeGuide> guide;
};

// One guide query, `query`, over the loaded guide, timed per call.
template <int (ProgrammeGuide::*query)(std::vector<GuideEntry>&, bool)>
void BM_GuideQuery(benchmark::State& state) {
  LoadedGuide loaded;
  // Keeps the row count of the last call, reported as a counter.
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<GuideEntry> out;
    // With true, as in the guide tests, a query whose day lacks data answers without starting a
    // load, so only the lookup is timed.
    benchmark::DoNotOptimize(((*loaded.guide).*query)(out, true));
    rows = out.size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
// Both registrations instantiate one template and differ only in the member-function pointer.
BENCHMARK_TEMPLATE(BM_GuideQuery, &ProgrammeGuide::NowPlaying)
    ->Name("BM_GuideNowPlaying500Channels")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_GuideQuery, &ProgrammeGuide::NextProgrammes)
    ->Name("BM_GuideNextProgrammes500Channels")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kavrel

BENCHMARK_MAIN();
