// Storage speed: the progress file as a property list (271 numbers with the shop's 14-entry array
// at index 135) and a keyed archive of a 12-object graph whose members are shared.
#include <benchmark/benchmark.h>

#include "platform/storage/keyed_archive.h"
#include "platform/storage/property_list.h"

using platform::Value;

namespace {

// Builds the sample tree afresh for a caller: the root array holds the long progress array
// followed by two true flags. The index decides the type of an entry, so the list mixes a nested
// array, floats, booleans and small integers instead of measuring one kind.
Value progressFile() {
    Value::Array progress;
    for (int i = 0; i < 271; ++i) {
        if (i == 135) {
            Value::Array shop;
            for (int j = 0; j < 14; ++j) {
                // Multiples of three become booleans and the rest stay integers, so entries 0, 3,
                // 6, 9 and 12 are true, false, true, false, true, and entry 1 is the number 1.
                if (j % 3 == 0)
                    shop.emplace_back(j % 2 == 0);
                else
                    shop.emplace_back(j);
            }
            progress.emplace_back(std::move(shop));
        } else if ((i >= 136 && i < 168) || (i >= 233 && i < 265)) {
            // The step 1.375 is exact in binary, so no rounding enters the data. Index 136 gives
            // 136 % 32 = 8 and 60 - 11 = 49.0; the values stay between 17.375 and 60.
            progress.emplace_back(60.0f - static_cast<float>(i % 32) * 1.375f);
        } else if ((i >= 32 && i < 64) || (i >= 201 && i < 233)) {
            progress.emplace_back(i % 3 == 0);
        } else {
            progress.emplace_back(i % 4);
        }
    }
    return Value::Array{Value(std::move(progress)), true, true};
}

// The keys written in encode and the name from className have to match those in registerMember, or
// decoding looks for the wrong fields.
struct Member : platform::Archivable {
    std::string name;
    std::int64_t level = 0;
    double bestTime = 60.0;
    std::shared_ptr<Member> rival;
    std::vector<std::shared_ptr<Member>> team;

    std::string className() const override { return "BenchMember"; }
    void encode(platform::ArchiveEncoder& e) const override {
        e.encodeString("name", name);
        e.encodeInt("level", level);
        e.encodeDouble("bestTime", bestTime);
        e.encodeObject("rival", rival);
        e.encodeValue("team", Value(Value::Array(team.begin(), team.end())));
    }
};

// Twelve members: each later one names an earlier rival and shares the first two as team mates.
Value memberGraph() {
    std::vector<std::shared_ptr<Member>> members;
    for (int i = 0; i < 12; ++i) {
        auto m = std::make_shared<Member>();
        m->name = "member" + std::to_string(i);
        m->level = i;
        m->bestTime = 30.0 + i * 0.5;
        // Halving the index picks an object that already exists: member 5 takes member 2, member
        // 11 takes member 5. Links thus point backwards and form no cycle of shared pointers.
        // Member 0 has a null rival.
        if (i > 0) m->rival = members[static_cast<size_t>(i / 2)];
        // Starts at 2 because members[1] must already be in the list; members 0 and 1 keep an
        // empty team.
        if (i > 1) m->team = {members[0], members[1]};
        members.push_back(m);
    }
    return Value(Value::Array(members.begin(), members.end()));
}

void registerMember() {
    platform::registerArchivableClass("BenchMember", [](platform::ArchiveDecoder& d) {
        auto m = std::make_shared<Member>();
        m->name = d.decodeString("name");
        m->level = d.decodeInt("level");
        m->bestTime = d.decodeDouble("bestTime");
        m->rival = d.decodeObject<Member>("rival");
        for (const auto& t : d.decodeValue("team").asArray()) m->team.push_back(t.objectAs<Member>());
        return m;
    });
}

void PropertyListWrite(benchmark::State& state, platform::PlistFormat format) {
    // Built before the loop, so the timing covers the writing alone.
    Value file = progressFile();
    for (auto _ : state) benchmark::DoNotOptimize(platform::writePropertyList(file, format));
}

void PropertyListRead(benchmark::State& state, platform::PlistFormat format) {
    std::string bytes = *platform::writePropertyList(progressFile(), format);
    for (auto _ : state) {
        auto read = platform::readPropertyList(bytes);
        if (!read) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(read);
    }
    // Set after the loop, when the iteration count is final, so that the result can be shown as
    // bytes a second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void ArchiveEncode(benchmark::State& state) {
    Value graph = memberGraph();
    for (auto _ : state) benchmark::DoNotOptimize(platform::archiveToBytes(graph));
}

void ArchiveDecode(benchmark::State& state) {
    // Has to come before the first unarchiveBytes, which needs the class name mapped to a factory
    // to rebuild the members.
    registerMember();
    std::string bytes = *platform::archiveToBytes(memberGraph());
    for (auto _ : state) {
        auto read = platform::unarchiveBytes(bytes);
        if (!read) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(read);
    }
}

}  // namespace

BENCHMARK_CAPTURE(PropertyListWrite, progress_xml, platform::PlistFormat::Xml);
BENCHMARK_CAPTURE(PropertyListWrite, progress_binary, platform::PlistFormat::Binary);
BENCHMARK_CAPTURE(PropertyListRead, progress_xml, platform::PlistFormat::Xml);
BENCHMARK_CAPTURE(PropertyListRead, progress_binary, platform::PlistFormat::Binary);
BENCHMARK(ArchiveEncode);
BENCHMARK(ArchiveDecode);
