#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing mode13 need.
# Only what is missing is installed; as a normal user it goes through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config          # compiler and build
  libsdl2-dev                                # the window host
  libx11-dev                                 # the window host: a window destroyed from outside
  libgtest-dev libgmock-dev                  # unit tests
  libbenchmark-dev                           # benchmarks
  libpng-dev libstb-dev                      # PNG in and out, the earth map decoder
  unifont                                    # source of the font file
  xplanet-images                             # source of the earth map
  ffmpeg                                     # independent reference decoder in tests
  xvfb xdotool                               # the window host under a virtual display
  tmux                                       # the terminal host under a terminal of fixed size
  clang libclang-rt-14-dev                   # fuzzing and sanitizers
  clang-format                               # the sources' layout, checked by make test
  valgrind                                   # memory checks of a whole run
  emscripten                                 # the web page (WebAssembly)
  chromium                                   # the web page's tests, headless
  firefox-esr                                # the web page's tests in a second browser
  libgif-dev                                 # GIF input to the encoder
  libwebp-dev                                # animated WebP output
  golang-github-bep-gowebp-dev               # libwebp's C sources, compiled for fli.html's WebP writer
  python3-pil                                # Pillow: a second independent FLIC reader in tests
  imagemagick                                # reads sixel streams in the terminal's tests
  xterm x11-apps                             # a real sixel terminal under Xvfb, captured with xwd
  kitty                                      # a real kitty-graphics terminal under Xvfb
  help2man                                   # manual pages made from each program's --help
  chafa timg mpv                             # the terminal players the benchmarks compare with
)
# Node.js runs emscripten and the web page's tests. Machines that carry a
# Node.js of their own keep it (with its npm); only a missing one comes from
# Debian.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

# The web pages' tests drive Chromium and Firefox ESR (over WebDriver BiDi)
# with puppeteer-core, pinned in tests/web/package-lock.json; Debian's
# browsers are the ones driven, so puppeteer's own browser download stays off.
npm_packages() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the web tests' npm packages"
    (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
npm_packages
