/*
 * Builds the constant field tables the handler uses to check and store the keys of charger and
 * offer objects. Each entry pairs a JSON key with whether it is required, the expectation text
 * used in errors, and a store function that applies the read_into overload matching the member's
 * type through a member pointer. charger_fields and offer_fields expose the tables as spans.
 */
#include "record_fields.hpp"

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace routing_store {
namespace {

// The JSON a field of type T takes, as error texts name it.
template <typename T>
struct JsonExpectation;
// The primary template is only declared, so giving field a member of a type without a
// specialisation here fails to compile.
template <>
struct JsonExpectation<std::int64_t> {
  static constexpr std::string_view text = "a signed 64-bit integer";
};
template <>
struct JsonExpectation<std::optional<std::int64_t>> {
  static constexpr std::string_view text = "a signed 64-bit integer or null";
};
template <>
struct JsonExpectation<std::uint32_t> {
  // Matches the range read_into accepts for uint32_t fields.
  static constexpr std::string_view text = "an integer from 0 to 4294967295";
};
template <>
struct JsonExpectation<double> {
  static constexpr std::string_view text = "a number";
};
template <>
struct JsonExpectation<float> {
  static constexpr std::string_view text = "a number";
};
template <>
struct JsonExpectation<std::optional<float>> {
  static constexpr std::string_view text = "a number or null";
};
template <>
struct JsonExpectation<bool> {
  static constexpr std::string_view text = "a boolean";
};
template <>
struct JsonExpectation<std::string> {
  static constexpr std::string_view text = "a string";
};
template <>
struct JsonExpectation<std::optional<std::string>> {
  static constexpr std::string_view text = "a string or null";
};
template <>
struct JsonExpectation<std::vector<ConnectorOffer>> {
  static constexpr std::string_view text = "an array of connector offers";
};

// The offer list comes as an array, which the handler opens itself; no
// scalar fits it.
bool read_into(const JsonScalar& /*value*/, std::vector<ConnectorOffer>& /*out*/) { return false; }

// Splits a member pointer type into its record type and its member type.
template <typename Member>
struct MemberTraits;
template <typename Record, typename Value>
struct MemberTraits<Value Record::*> {
  using RecordType = Record;
  using ValueType = Value;
};

template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// The spec of the key `key` stored in `Member`. Optional members and the
// offer list may be left out of the object; every other member is required.
template <auto Member>
constexpr auto field(std::string_view key) {
  using Record = typename MemberTraits<decltype(Member)>::RecordType;
  using Value = typename MemberTraits<decltype(Member)>::ValueType;
  // Example: id and source are required, power_kw is optional<float> and may be left out, and
  // connector_offers may be left out as well.
  constexpr bool kRequired = !kIsOptional<Value> && !std::is_same_v<Value, std::vector<ConnectorOffer>>;
  return FieldSpec<Record>{
      .key = key,
      .required = kRequired,
      .expected = JsonExpectation<Value>::text,
      .store = [](Record& record, const JsonScalar& value) { return read_into(value, record.*Member); },
  };
}

// Six charger keys are required: id, source, lat, lon, is_fast_ac and is_fast_dc; every other key
// may be left out.
constexpr std::array kChargerFields = {
    field<&ChargerOverlayRecord::id>("id"),
    field<&ChargerOverlayRecord::source>("source"),
    field<&ChargerOverlayRecord::lat>("lat"),
    field<&ChargerOverlayRecord::lon>("lon"),
    field<&ChargerOverlayRecord::power_kw>("power_kw"),
    field<&ChargerOverlayRecord::connector_offers>(kConnectorOffersKey),
    field<&ChargerOverlayRecord::type2_max_kw>("type2_max_kw"),
    field<&ChargerOverlayRecord::type2_cable_max_kw>("type2_cable_max_kw"),
    field<&ChargerOverlayRecord::operator_name>("operator"),
    field<&ChargerOverlayRecord::network>("network"),
    field<&ChargerOverlayRecord::plug_types>("plug_types"),
    field<&ChargerOverlayRecord::is_fast_ac>("is_fast_ac"),
    field<&ChargerOverlayRecord::is_fast_dc>("is_fast_dc"),
    field<&ChargerOverlayRecord::nearest_node_id>("nearest_node_id"),
    field<&ChargerOverlayRecord::nearest_edge_from_node>("nearest_edge_from_node"),
    field<&ChargerOverlayRecord::nearest_edge_to_node>("nearest_edge_to_node"),
    field<&ChargerOverlayRecord::edge_offset_m>("edge_offset_m"),
};

// All three offer keys are required, since none of these members is optional. The key "power_kw"
// also appears in the charger table, but each table is looked up only for its own frame kind.
constexpr std::array kOfferFields = {
    field<&ConnectorOffer::plug>("plug"),
    field<&ConnectorOffer::count>("count"),
    field<&ConnectorOffer::power_kw>("power_kw"),
};

}  // namespace

// The spans refer to namespace-scope arrays and stay valid for the whole program.
std::span<const FieldSpec<ChargerOverlayRecord>> charger_fields() { return kChargerFields; }

std::span<const FieldSpec<ConnectorOffer>> offer_fields() { return kOfferFields; }

}  // namespace routing_store
