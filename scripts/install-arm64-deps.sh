#!/usr/bin/env bash
# Installs what the 64-bit Arm cross build needs on a Debian 12 amd64 machine:
# the cross compiler, qemu-user to run the Arm binaries, and the arm64 builds
# of the project's libraries through Debian multiarch. Host tools (protoc,
# grpc_cpp_plugin, cmake) stay the amd64 ones from scripts/install-deps.sh.
# Idempotent: quiet and quick when everything is already there.
#
# libyaml-cpp-dev is not co-installable across architectures (its amd64 and
# arm64 builds share files): its arm64 build is unpacked, not installed, into
# ORVEX_ARM64_SYSROOT (default /opt/orvex-arm64-sysroot), which
# cmake/aarch64-linux-gnu.cmake searches; the runtime library it links against
# (libyaml-cpp0.7:arm64) is installed normally.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

sysroot="${ORVEX_ARM64_SYSROOT:-/opt/orvex-arm64-sysroot}"

host_packages=(
  g++-aarch64-linux-gnu qemu-user
)
arm64_packages=(
  libgrpc++-dev libgrpc-dev libprotobuf-dev
  libspdlog-dev libfmt-dev libyaml-cpp0.7
  libbz2-dev zlib1g-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
# Unpacked into the side sysroot: not Multi-Arch: same.
unpacked_packages=(libyaml-cpp-dev libyaml-cpp0.7)

if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
else
  sudo_cmd=()
fi

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "install-arm64-deps: adding the arm64 architecture"
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
  needs_update=1
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for package in "${host_packages[@]}"; do
  installed "$package" || missing+=("$package")
done
for package in "${arm64_packages[@]}"; do
  installed "$package:arm64" || missing+=("$package:arm64")
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -ne 0 ]; then
  echo "install-arm64-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  needs_update=0
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The unpacked packages are recorded with their versions (one source, one
# version: the runtime library's): a newer version unpacks again.
version=$(dpkg-query -W -f='${Version}' libyaml-cpp0.7:arm64)
specs=()
for package in "${unpacked_packages[@]}"; do
  specs+=("$package:arm64=$version")
done
stamp="$sysroot/.packages"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "${specs[*]}" ]; then
  echo "install-arm64-deps: unpacking ${specs[*]} into $sysroot"
  if [ "${needs_update:-0}" -eq 1 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  downloads=$(mktemp -d)
  trap 'rm -rf "$downloads"' EXIT
  (cd "$downloads" && apt-get download -qq -o APT::Sandbox::User=root "${specs[@]}")
  "${sudo_cmd[@]}" rm -rf "$sysroot"
  "${sudo_cmd[@]}" mkdir -p "$sysroot"
  for deb in "$downloads"/*.deb; do
    "${sudo_cmd[@]}" dpkg-deb -x "$deb" "$sysroot"
  done
  printf '%s' "${specs[*]}" | "${sudo_cmd[@]}" tee "$stamp" >/dev/null
fi
