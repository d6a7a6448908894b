// The map query service as a client sees it: the server executable started on
// a loopback port with graph files made by the writers, called over gRPC.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "orvex_testing/child_process.hpp"
#include "orvex_testing/loopback_port.hpp"
#include "orvex_testing/raw_grpc_call.hpp"
#include "orvex_testing/test_graph.hpp"
#include "orvex_testing/town_map.hpp"
#include "routing.grpc.pb.h"
#include "spine_overlay/overlay_writer.hpp"
#include "tarnvel_routing/mapped_graph.hpp"
#include "tarnvel_routing/profile.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using orvex_testing::ChildProcess;
using tarnvel_routing::test_graph::BuiltTestGraph;
using tarnvel_routing::test_graph::TestGraph;

// The timeout for both the server's start-up line and each call.
constexpr auto kPatience = 60s;  // bounds a hang, measures nothing

// A graph and its overlay on disk, served by a server process of its own.
class ServedGraph {
 public:
  // built_ is built before the body runs, and port_ is constructed with the members too, so
  // address() is usable throughout the body.
  ServedGraph(const std::filesystem::path& directory, const std::string& name, const TestGraph& map)
      : built_(map.build()) {
    const auto graph_path = built_.write_to(directory, name + ".graph");
    spine_overlay::OverlayContents contents;
    // The overlay records the node and edge counts of the graph built above.
    contents.graph = {static_cast<std::uint32_t>(built_.nodes.size()),
                      static_cast<std::uint32_t>(built_.edges.size())};
    contents.clusters = {{47.0F, 9.0F, {0}, {}}};
    const auto overlay_path = directory / (name + ".overlay");
    EXPECT_TRUE(spine_overlay::OverlayWriter(contents).write(overlay_path).ok());
    // An empty folder of vehicle files: the server uses the built-in vehicle.
    std::filesystem::create_directories(directory / "vehicles");
    process_ = std::make_unique<ChildProcess>(orvex_testing::ProcessOptions{
        {ORVEX_SERVER_BINARY, "--graph", graph_path.string(), "--overlay", overlay_path.string(),
         "--config-dir", (directory / "vehicles").string(), "--bind", address()},
        {}});
    // run logs "listening on" before the gRPC server has bound, so this line only shows that
    // start-up got that far; a failed start leaves started_ false.
    started_ = process_->wait_for_output_line("listening on", kPatience).has_value();
    // The channel is made even when start-up failed; SetUp reports that case with the server's
    // log.
    channel_ = grpc::CreateChannel(address(), grpc::InsecureChannelCredentials());
  }

  bool started() const { return started_; }
  std::string log() const { return process_->standard_output() + process_->standard_error(); }
  const BuiltTestGraph& built() const { return built_; }
  const std::shared_ptr<grpc::Channel>& channel() const { return channel_; }

  grpc::Status get_road_segments(const routing::GetRoadSegmentsRequest& request,
                                 routing::GetRoadSegmentsResponse& response) const {
    grpc::ClientContext context;
    // wait_for_ready makes the call wait for the connection instead of failing while the server is
    // still binding; the deadline bounds that wait.
    context.set_wait_for_ready(true);
    context.set_deadline(std::chrono::system_clock::now() + kPatience);
    return routing::RoutingService::NewStub(channel_)->GetRoadSegments(&context, request, &response);
  }

 private:
  std::string address() const { return port_.address(); }

  BuiltTestGraph built_;
  orvex_testing::LoopbackPort port_;
  std::unique_ptr<ChildProcess> process_;
  bool started_ = false;
  std::shared_ptr<grpc::Channel> channel_;
};

class MapQueryProcessTest : public ::testing::Test {
 protected:
  // Both servers start once for the whole suite, in a directory named after the process id so that
  // concurrent runs do not share files.
  static void SetUpTestSuite() {
    directory() =
        std::filesystem::temp_directory_path() / ("map_query_process_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory());
    town() = std::make_unique<ServedGraph>(directory(), "town", orvex_router::test_maps::town_map());
    // A 60 by 60 lattice of residential roads is the large map used by the zoom cap test.
    lattice() = std::make_unique<ServedGraph>(directory(), "lattice",
                                              TestGraph::lattice(60, 60, {}, {.highway = "residential"}));
  }
  static void TearDownTestSuite() {
    // The servers are released before the files they serve are removed.
    town().reset();
    lattice().reset();
    std::filesystem::remove_all(directory());
  }
  // Every test first checks that both servers started, printing a server's output when it did not.
  void SetUp() override {
    ASSERT_TRUE(town()->started()) << town()->log();
    ASSERT_TRUE(lattice()->started()) << lattice()->log();
  }

  // Function-local statics hold the suite's shared state without definitions outside the class.
  static std::filesystem::path& directory() {
    static std::filesystem::path path;
    return path;
  }
  static std::unique_ptr<ServedGraph>& town() {
    static std::unique_ptr<ServedGraph> served;
    return served;
  }
  static std::unique_ptr<ServedGraph>& lattice() {
    static std::unique_ptr<ServedGraph> served;
    return served;
  }
};

routing::GetRoadSegmentsRequest box(double min_lat, double min_lon, double max_lat, double max_lon,
                                    int zoom) {
  routing::GetRoadSegmentsRequest request;
  request.set_min_latitude(min_lat);
  request.set_min_longitude(min_lon);
  request.set_max_latitude(max_lat);
  request.set_max_longitude(max_lon);
  request.set_zoom_level(zoom);
  return request;
}

// The box around the town's nodes r, t, d and p: everything but x.
routing::GetRoadSegmentsRequest town_box(const BuiltTestGraph& built) {
  auto graph = tarnvel_routing::MappedGraph::from_bytes(built.image.bytes, "town");
  // The extremes start inverted, so the first node sets all four bounds.
  double min_lat = 90, min_lon = 180, max_lat = -90, max_lon = -180;
  for (const char* name : {"r", "t", "d", "p"}) {
    const auto at = graph->node_lat_lon(built.node(name));
    min_lat = std::min(min_lat, static_cast<double>(at.lat));
    max_lat = std::max(max_lat, static_cast<double>(at.lat));
    min_lon = std::min(min_lon, static_cast<double>(at.lon));
    max_lon = std::max(max_lon, static_cast<double>(at.lon));
  }
  return box(min_lat, min_lon, max_lat, max_lon, 14);
}

TEST_F(MapQueryProcessTest, SegmentsOfABoxInDrawingOrderWithTheirAttributes) {
  const BuiltTestGraph& built = town()->built();
  routing::GetRoadSegmentsResponse response;
  const grpc::Status status = town()->get_road_segments(town_box(built), response);
  ASSERT_TRUE(status.ok()) << status.error_message();

  // Every edge leaving a node in the box, one direction per road and class
  // rank (t→x leaves the box; x is outside; the link n→o shares its nodes
  // and rank with the motorway n→o met first); ranks in drawing order, and
  // within a rank nearest the box centre first.
  const auto edge = [&](const char* from, const char* to) {
    // A segment id packs the source node into the high 32 bits and the edge index into the low 32;
    // node 3 with edge 7 gives (3 << 32) + 7.
    return (std::int64_t{built.node(from)} << 32) + built.edge(from, to);
  };
  std::vector<std::string> classes;
  std::vector<std::int64_t> ids;
  for (const routing::RoadSegment& segment : response.segments()) {
    classes.push_back(segment.highway());
    ids.push_back(segment.id());
  }
  EXPECT_EQ(classes, (std::vector<std::string>{"motorway", "motorway", "trunk", "primary", "residential",
                                               "residential", "residential", "service", "residential", "road",
                                               "road"}));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), edge("n", "o")), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), edge("n", "o") + 1), 0);  // the link
  EXPECT_EQ(std::count(ids.begin(), ids.end(), edge("t", "x")), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), edge("x", "t")), 0);
  // No id appears twice.
  EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size());

  // Each segment field by field; the energy is the built-in vehicle's.
  auto graph = tarnvel_routing::MappedGraph::from_bytes(built.image.bytes, "town");
  // The same defaults the server falls back to when it finds no vehicle file.
  const auto profile = tarnvel_routing::EvProfile::from_config(tarnvel_routing::EvConfig{});
  for (const routing::RoadSegment& segment : response.segments()) {
    // Unpacks the id the way edge() packs it, then checks the edge really starts at the source
    // node.
    const auto source = static_cast<std::uint32_t>(segment.id() >> 32);
    const auto edge_index = static_cast<std::uint32_t>(segment.id() & 0xFFFFFFFF);
    ASSERT_LT(edge_index, built.edges.size());
    EXPECT_EQ(built.edges[edge_index].first, source);
    const auto from = graph->node_lat_lon(source);
    const auto to = graph->node_lat_lon(built.edges[edge_index].second);
    // Two longitude, latitude pairs: start, then end.
    ASSERT_EQ(segment.coordinates_size(), 4);
    EXPECT_EQ(segment.coordinates(0), static_cast<double>(from.lon));
    EXPECT_EQ(segment.coordinates(1), static_cast<double>(from.lat));
    EXPECT_EQ(segment.coordinates(2), static_cast<double>(to.lon));
    EXPECT_EQ(segment.coordinates(3), static_cast<double>(to.lat));
    const tarnvel_routing::EdgeInfo info = graph->edge(edge_index);
    EXPECT_EQ(segment.energy_wh(), profile.compute_energy_inline(tarnvel_routing::profile_edge(info)));
    EXPECT_EQ(segment.length_m(), info.length_m);
    EXPECT_TRUE(segment.routable());
    EXPECT_EQ(segment.name(), "");
    if (segment.highway() == "primary") {
      EXPECT_EQ(segment.elevation_start_m() + segment.elevation_end_m(), 810.0);
      // Climbing costs more than the flat streets per kilometre.
      EXPECT_GT(segment.energy_wh_per_km(), response.segments(4).energy_wh_per_km());
    } else {
      EXPECT_EQ(segment.elevation_start_m(), -1.0);
      EXPECT_EQ(segment.elevation_end_m(), -1.0);
    }
    // Segments of 1 m or less report 0 Wh/km instead of dividing by a near-zero length; longer
    // ones report energy over kilometres, for example 50 Wh over 500 m gives 100 Wh/km.
    if (segment.length_m() <= 1.0) {
      EXPECT_EQ(segment.energy_wh_per_km(), 0.0);
    } else {
      EXPECT_GT(segment.energy_wh(), 0.0);
      EXPECT_NEAR(segment.energy_wh_per_km(), segment.energy_wh() / (segment.length_m() / 1000.0), 1e-9);
    }
  }
}

TEST_F(MapQueryProcessTest, InvertedBoxAnswersNothing) {
  routing::GetRoadSegmentsResponse response;
  // Minimum above maximum on both axes; the server must answer OK with no segments rather than an
  // error.
  const auto inverted = box(47.01, 9.01, 46.99, 8.99, 14);
  const grpc::Status status = town()->get_road_segments(inverted, response);
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(response.segments_size(), 0);
}

TEST_F(MapQueryProcessTest, ZoomLevelCapsTheCount) {
  // The lattice has 7080 two-way roads.
  struct Case {
    int zoom;
    int count;
  };
  // At zooms 0 and 9 the answer stops at 5000 segments; at 10 and 15 all 7080 roads in the box
  // come back.
  for (const Case c : {Case{0, 5000}, Case{9, 5000}, Case{10, 7080}, Case{15, 7080}}) {
    routing::GetRoadSegmentsResponse response;
    const grpc::Status status =
        lattice()->get_road_segments(box(46.9999, 8.9999, 47.0119, 9.0178, c.zoom), response);
    ASSERT_TRUE(status.ok()) << status.error_message();
    EXPECT_EQ(response.segments_size(), c.count) << "zoom " << c.zoom;
  }
}

TEST_F(MapQueryProcessTest, OtherMethodsAnswerUnimplementedWithTheirNames) {
  // Each method the map service does not serve must answer UNIMPLEMENTED, with the method's
  // snake_case name as the message.
  const std::pair<const char*, const char*> methods[] = {
      {"LoadArea", "load_area"},
      {"LoadGraphFile", "load_graph_file"},
      {"CalculateRoute", "calculate_route"},
      {"FindNodesByNode", "find_nodes_by_node"},
      {"CalculateEvRoute", "calculate_ev_route"},
      {"EnsureNodesLoaded", "ensure_nodes_loaded"},
      {"FindNodesByAddress", "find_nodes_by_address"},
      {"FindNodesByCoordinates", "find_nodes_by_coordinates"},
      {"GetChargingStationsInBox", "get_charging_stations_in_box"},
      {"CalculateRouteByCoordinates", "calculate_route_by_coordinates"},
      {"GetRoutingFinePartitionOverlays", "get_routing_fine_partition_overlays"},
  };
  for (const auto& [method, message] : methods) {
    // An empty body is a valid empty request, so each reply reflects only the method's handling.
    const auto reply =
        orvex_testing::raw_grpc_call(town()->channel(), "/routing.RoutingService/"s + method, "");
    EXPECT_EQ(reply.status.error_code(), grpc::StatusCode::UNIMPLEMENTED) << method;
    EXPECT_EQ(reply.status.error_message(), message) << method;
  }
}

TEST_F(MapQueryProcessTest, UndecodableRequestsAnswerInternalSayingWhereAndWhy) {
  struct Case {
    const char* method;
    std::string body;
    std::string message;
  };
  // Every expected message starts with this prefix, followed by where decoding failed and why.
  const std::string prefix = "failed to decode Protobuf message: ";
  // 101 nested groups of the unknown field 15.
  const std::string deep_groups = std::string(101, '\x7b') + std::string(101, '\x7c');
  // Each body is malformed in one way, and the expected message names the field or the rule it
  // breaks.
  const Case cases[] = {
      {"/routing.RoutingService/GetRoadSegments", "\x0e"s, prefix + "invalid wire type value: 6"},
      {"/routing.RoutingService/GetRoadSegments", "\x08\x01"s,
       prefix + "GetRoadSegmentsRequest.min_longitude: invalid wire type: Varint (expected SixtyFourBit)"},
      {"/routing.RoutingService/GetRoadSegments", "\x00"s, prefix + "invalid tag value: 0"},
      {"/routing.RoutingService/GetRoadSegments", "\x28"s,
       prefix + "GetRoadSegmentsRequest.zoom_level: invalid varint"},
      {"/routing.RoutingService/GetRoadSegments", deep_groups, prefix + "recursion limit reached"},
      {"/routing.RoutingService/LoadGraphFile", "\x0a\x02\xc3\x28"s,
       prefix + "LoadGraphFileRequest.graph_file_path: invalid string value: data is not UTF-8 encoded"},
      {"/orvex_router.OrvexEvRoutingService/PlanRoute", "\x0e"s, prefix + "invalid wire type value: 6"},
  };
  for (const Case& c : cases) {
    const auto reply = orvex_testing::raw_grpc_call(town()->channel(), c.method, c.body);
    // A body that cannot be decoded answers INTERNAL, not INVALID_ARGUMENT.
    EXPECT_EQ(reply.status.error_code(), grpc::StatusCode::INTERNAL) << c.message;
    EXPECT_EQ(reply.status.error_message(), c.message);
    // The call ends without any response message.
    EXPECT_TRUE(reply.messages.empty()) << c.message;
  }
}

}  // namespace
