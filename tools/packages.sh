# The Debian packages that build and run the program (sourced by the scripts).
KESTRUN_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqscintilla2-qt6-dev qt6-qpa-plugins libgl-dev
  fonts-liberation fonts-dejavu-core
)
KESTRUN_TEST_PACKAGES=(googletest libgtest-dev valgrind)
