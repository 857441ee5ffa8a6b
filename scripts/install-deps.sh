#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing mode13 need.
# Only what is missing is installed; as a normal user it goes through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config          # compiler and build
  libsdl2-dev                                # the window host
  libgtest-dev libgmock-dev                  # unit tests
  libbenchmark-dev                           # benchmarks
  libpng-dev libstb-dev                      # PNG in and out, the earth map decoder
  unifont                                    # source of the font file
  xplanet-images                             # source of the earth map
  ffmpeg                                     # independent reference decoder in tests
  xvfb xdotool                               # the window host under a virtual display
  tmux                                       # the terminal host under a terminal of fixed size
  clang libclang-rt-14-dev                   # fuzzing and sanitizers
  valgrind                                   # memory checks of a whole run
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
