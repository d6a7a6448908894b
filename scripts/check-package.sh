#!/usr/bin/env bash
# Checks a built orvex-router-server Debian package without installing it on
# this machine: unpacks it into a scratch root (dpkg -x) and checks its control
# data, its files, the systemd unit (systemd-analyze verify against the scratch
# root, which must print nothing) and the settings file (every variable it sets
# is one the packaged server reads).
#
#   scripts/check-package.sh PACKAGE.deb [--runner "qemu-aarch64 -L /"]
#
# --runner runs the packaged server of another architecture (for --help).
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: check-package.sh PACKAGE.deb [--runner COMMAND]" >&2
  exit 2
fi
package="$1"
shift
runner=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runner) runner="$2"; shift 2 ;;
    *) echo "check-package: unknown argument $1" >&2; exit 2 ;;
  esac
done
read -r -a runner_command <<<"$runner"

failures=0
fail() {
  echo "check-package: FAILED: $*"
  failures=$((failures + 1))
}
pass() {
  echo "check-package: ok: $*"
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Control data.
architecture=$(dpkg-deb -f "$package" Architecture)
[ "$(dpkg-deb -f "$package" Package)" = orvex-router-server ] && pass "package name" || fail "package name"
case "$(basename "$package")" in
  "orvex-router-server_$(dpkg-deb -f "$package" Version)_${architecture}.deb") pass "file name" ;;
  *) fail "file name $(basename "$package") is not orvex-router-server_<version>_<arch>.deb" ;;
esac
depends=$(dpkg-deb -f "$package" Depends)
for library in libgrpc++ libprotobuf libyaml-cpp libstdc++6; do
  grep -q "$library" <<<"$depends" && pass "depends on $library" || fail "no dependency on $library: $depends"
done
dpkg-deb -e "$package" "$root/control"
for conffile in /etc/default/orvex-router-server /etc/orvex-router/vehicles/example.yaml; do
  grep -qx "$conffile" "$root/control/conffiles" && pass "conffile $conffile" || fail "$conffile is not a conffile"
done
for script in postinst prerm postrm; do
  [ -x "$root/control/$script" ] && sh -n "$root/control/$script" && pass "$script" || fail "$script: not an executable sh script"
done
grep -q 'systemd-sysusers orvex-router-server.conf' "$root/control/postinst" && pass "postinst creates the user" ||
  fail "postinst does not create the system user"
rm -rf "$root/control"

# Files.
dpkg -x "$package" "$root"
case "$architecture" in
  amd64) machine="X86-64" ;;
  arm64) machine="AArch64" ;;
  *) machine="" ;;
esac
for program in orvex-router-server orvex-graph-build orvex-spine-build orvex-cli; do
  binary="$root/usr/bin/$program"
  if [ ! -x "$binary" ]; then
    fail "/usr/bin/$program is missing"
  elif ! readelf -h "$binary" | grep -q "Machine:.*$machine"; then
    fail "/usr/bin/$program is not built for $architecture"
  else
    pass "/usr/bin/$program ($architecture)"
  fi
done
unit_dir=""
for dir in "$root/lib/systemd/system" "$root/usr/lib/systemd/system"; do
  [ -f "$dir/orvex-router-server.service" ] && unit_dir="$dir"
done
[ -n "$unit_dir" ] && pass "unit orvex-router-server.service" || fail "no orvex-router-server.service"
for file in etc/default/orvex-router-server etc/orvex-router/vehicles/example.yaml \
  usr/lib/sysusers.d/orvex-router-server.conf; do
  [ -f "$root/$file" ] && pass "/$file" || fail "/$file is missing"
done
[ -d "$root/var/lib/orvex-router" ] && pass "/var/lib/orvex-router" || fail "/var/lib/orvex-router is missing"
grep -Eq '^u orvex-router ' "$root/usr/lib/sysusers.d/orvex-router-server.conf" && pass "sysusers entry" ||
  fail "no system user in sysusers.d"

# The unit: systemd-analyze verify against the scratch root, with this
# machine's own units beside it for the targets it names; any remark fails.
if [ -n "$unit_dir" ]; then
  unit="$unit_dir/orvex-router-server.service"
  mkdir -p "$root/usr/lib/systemd/system"
  cp -rn /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/" 2>/dev/null || true
  remarks=$(systemd-analyze verify --root="$root" orvex-router-server.service 2>&1) && verified=1 || verified=0
  if [ "$verified" -eq 1 ] && [ -z "$remarks" ]; then
    pass "systemd-analyze verify"
  else
    fail "systemd-analyze verify: $remarks"
  fi
  for setting in 'EnvironmentFile=/etc/default/orvex-router-server' 'ExecStart=/usr/bin/orvex-router-server' \
    'User=orvex-router' 'Restart=on-failure' 'SuccessExitStatus=SIGTERM' 'NoNewPrivileges=yes' \
    'ProtectSystem=strict' 'ProtectHome=yes' 'PrivateTmp=yes' 'BindReadOnlyPaths=/var/lib/orvex-router' \
    'StandardOutput=journal' 'WantedBy=multi-user.target'; do
    grep -qx "$setting" "$unit" && pass "unit: $setting" || fail "unit lacks $setting"
  done
  if grep -Eq '^(ReadWritePaths|StateDirectory|LogsDirectory|CacheDirectory)=' "$unit"; then
    fail "the unit gives the service a writable directory"
  fi
fi

# The settings file: every variable it sets or shows commented out is one the
# packaged server reads (its --help names them), besides the log filter.
help=$("${runner_command[@]}" "$root/usr/bin/orvex-router-server" --help 2>&1) || true
if ! grep -q 'ORVEX_ROUTER_SPINE_GLOBAL_GRAPH' <<<"$help"; then
  fail "the packaged server's --help did not run: $help"
else
  pass "the packaged server runs (--help)"
  while IFS= read -r variable; do
    if [ "$variable" = ORVEX_ROUTER_LOG ] || grep -q "$variable" <<<"$help"; then
      pass "settings: $variable"
    else
      fail "settings: the server does not read $variable"
    fi
  done < <(sed -nE 's/^#?(ORVEX_[A-Z_]+)=.*/\1/p' "$root/etc/default/orvex-router-server")
fi
for variable in ORVEX_ROUTER_SPINE_GLOBAL_GRAPH ORVEX_ROUTER_SPINE_OVERLAY ORVEX_ROUTER_CHARGER_OVERLAY \
  ORVEX_ROUTER_LISTEN; do
  value=$(sed -nE "s/^$variable=(.*)/\1/p" "$root/etc/default/orvex-router-server")
  case "$variable:$value" in
    ORVEX_ROUTER_LISTEN:?*) pass "settings: $variable=$value" ;;
    *:/var/lib/orvex-router/?*) pass "settings: $variable=$value" ;;
    *) fail "settings: $variable is '$value', not set or not in /var/lib/orvex-router" ;;
  esac
done

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures check(s) failed for $package"
  exit 1
fi
echo "check-package: $package is complete"
