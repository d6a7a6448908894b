/*
 * Answers the routing map-query service's unary calls, which arrive as raw bodies. Only
 * GetRoadSegments does work: it decodes the body and passes the request to the handler, or answers
 * UNIMPLEMENTED with an empty message when no handler is set. Every other method still decodes its
 * body as its own request type. A malformed body therefore gets INTERNAL with the decoder's text,
 * and a well-formed one gets UNIMPLEMENTED carrying the method's snake-case name. Each method runs
 * on the gRPC thread and returns the context's default reactor, already finished.
 */
#include "orvex_router_grpc/map_query_grpc_service.hpp"

#include "raw_call.hpp"

namespace orvex_router {

grpc::ServerUnaryReactor* MapQueryGrpcService::GetRoadSegments(grpc::CallbackServerContext* context,
                                                               const grpc::ByteBuffer* body,
                                                               grpc::ByteBuffer* response) {
  return serve_unary<routing::GetRoadSegmentsRequest>(
      context, body, response,
      [this](const routing::GetRoadSegmentsRequest& request) -> CallResult<routing::GetRoadSegmentsResponse> {
        // The handler is checked on every call, so with no handler each call answers UNIMPLEMENTED
        // with an empty message and the handler is never dereferenced.
        if (!handler_) {
          return unimplemented();
        }
        // The handler's result goes back as it is: a response is encoded into the reply buffer,
        // and an error status becomes the call's status.
        return handler_->get_road_segments(request);
      });
}

grpc::ServerUnaryReactor* MapQueryGrpcService::LoadArea(grpc::CallbackServerContext* context,
                                                        const grpc::ByteBuffer* body,
                                                        grpc::ByteBuffer* response) {
  // Decoding comes first so that a body that fails to parse gets INTERNAL and not UNIMPLEMENTED.
  // For example, a truncated LoadArea body gets the decoder's text, while a valid one gets
  // UNIMPLEMENTED "load_area".
  return answer_after_decoding<routing::LoadAreaRequest>(context, body, response, unimplemented("load_area"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::LoadGraphFile(grpc::CallbackServerContext* context,
                                                             const grpc::ByteBuffer* body,
                                                             grpc::ByteBuffer* response) {
  // The status is built before the call and moved out by the lambda in answer_after_decoding, so
  // it is only sent once the body has decoded.
  return answer_after_decoding<routing::LoadGraphFileRequest>(context, body, response,
                                                              unimplemented("load_graph_file"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::CalculateRoute(grpc::CallbackServerContext* context,
                                                              const grpc::ByteBuffer* body,
                                                              grpc::ByteBuffer* response) {
  return answer_after_decoding<routing::CalculateRouteRequest>(context, body, response,
                                                               unimplemented("calculate_route"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::FindNodesByNode(grpc::CallbackServerContext* context,
                                                               const grpc::ByteBuffer* body,
                                                               grpc::ByteBuffer* response) {
  // The message names the method in snake case, here find_nodes_by_node. This text is what tells
  // these UNIMPLEMENTED answers apart in a client's error.
  return answer_after_decoding<routing::FindNodesByNodeRequest>(context, body, response,
                                                                unimplemented("find_nodes_by_node"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::CalculateEvRoute(grpc::CallbackServerContext* context,
                                                                const grpc::ByteBuffer* body,
                                                                grpc::ByteBuffer* response) {
  return answer_after_decoding<routing::CalculateEvRouteRequest>(context, body, response,
                                                                 unimplemented("calculate_ev_route"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::EnsureNodesLoaded(grpc::CallbackServerContext* context,
                                                                 const grpc::ByteBuffer* body,
                                                                 grpc::ByteBuffer* response) {
  return answer_after_decoding<routing::EnsureNodesLoadedRequest>(context, body, response,
                                                                  unimplemented("ensure_nodes_loaded"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::FindNodesByAddress(grpc::CallbackServerContext* context,
                                                                  const grpc::ByteBuffer* body,
                                                                  grpc::ByteBuffer* response) {
  return answer_after_decoding<routing::FindNodesByAddressRequest>(context, body, response,
                                                                   unimplemented("find_nodes_by_address"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::FindNodesByCoordinates(grpc::CallbackServerContext* context,
                                                                      const grpc::ByteBuffer* body,
                                                                      grpc::ByteBuffer* response) {
  // The same decode-then-answer pattern as the methods above, with the request type and message
  // changed together; a mismatch would decode against the wrong schema.
  return answer_after_decoding<routing::FindNodesByCoordinatesRequest>(
      context, body, response, unimplemented("find_nodes_by_coordinates"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::GetChargingStationsInBox(grpc::CallbackServerContext* context,
                                                                        const grpc::ByteBuffer* body,
                                                                        grpc::ByteBuffer* response) {
  return answer_after_decoding<routing::GetChargingStationsInBoxRequest>(
      context, body, response, unimplemented("get_charging_stations_in_box"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::CalculateRouteByCoordinates(
    grpc::CallbackServerContext* context, const grpc::ByteBuffer* body, grpc::ByteBuffer* response) {
  return answer_after_decoding<routing::CalculateRouteByCoordinatesRequest>(
      context, body, response, unimplemented("calculate_route_by_coordinates"));
}

grpc::ServerUnaryReactor* MapQueryGrpcService::GetRoutingFinePartitionOverlays(
    grpc::CallbackServerContext* context, const grpc::ByteBuffer* body, grpc::ByteBuffer* response) {
  // This is the last method with the same pattern. Adding a real implementation means replacing
  // answer_after_decoding with serve_unary and a handler, as GetRoadSegments does.
  return answer_after_decoding<routing::GetRoutingFinePartitionOverlaysRequest>(
      context, body, response, unimplemented("get_routing_fine_partition_overlays"));
}

}  // namespace orvex_router
