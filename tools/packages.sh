# The Debian packages that build and run the program (sourced by the scripts).
KESTRUN_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqscintilla2-qt6-dev qt6-qpa-plugins libgl-dev
  qt6-translations-l10n
  fonts-liberation fonts-dejavu-core
  graphviz  # the room map runs its "dot" program for the layout
  libhunspell-dev hunspell-ru hunspell-en-us  # the proofreader's library and its dictionaries
  libgit2-dev zlib1g-dev  # the local history: a bare git repository per project; zlib checks its objects
  dpkg-dev  # dpkg-shlibdeps: the Debian package's Depends on the libraries it links
)
# Xvfb, openbox and xdotool run the program on a real X server with a window
# manager; clang-format checks the house style; the package test runs Debian's
# and AppStream's checks on the package and its file types through GIO.
KESTRUN_TEST_PACKAGES=(googletest libgtest-dev valgrind xvfb openbox xdotool clang-format
  lintian appstream desktop-file-utils shared-mime-info libglib2.0-bin)
