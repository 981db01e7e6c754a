#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tarnwick
# needs. Safe to run again: it only installs what is missing.
#   bash scripts/install-deps.sh          what building, testing and running need
#   bash scripts/install-deps.sh --fuzz   and the packaged clang with libFuzzer
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  zlib1g-dev libicu-dev
  libgif-dev poppler-utils librsvg2-bin librsvg2-dev
  libgumbo-dev liblitehtml-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev
  libcairo2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev
  fonts-liberation2 fonts-liberation fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core
  libcurl4-openssl-dev libssl-dev
  libgtk-3-dev libx11-dev libxtst-dev xvfb xauth
  adwaita-icon-theme hicolor-icon-theme shared-mime-info
)
if [[ ${1:-} == --fuzz ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Another install (an unattended upgrade, a second make) may hold the
# package manager's lock: wait for it, up to ten minutes, rather than fail.
with_apt_lock() {
  local out
  for _ in $(seq 120); do
    if out=$("$@" 2>&1); then
      [[ -n $out ]] && printf '%s\n' "$out"
      return 0
    fi
    if ! grep -q -e 'Could not get lock' -e 'Unable to acquire' -e 'Unable to lock' <<<"$out"; then
      printf '%s\n' "$out" >&2
      return 1
    fi
    echo "install-deps: another install holds the package manager's lock; waiting" >&2
    sleep 5
  done
  echo "install-deps: the package manager's lock was not released in ten minutes" >&2
  return 1
}

# Nothing missing: the package manager is not asked at all.
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  with_apt_lock "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=60 update -qq
  with_apt_lock "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=60 install -y -qq --no-install-recommends "${missing[@]}"
fi
