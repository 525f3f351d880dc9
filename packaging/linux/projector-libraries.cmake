# What the projector itself (the standalone Flash Player for Linux) loads beyond what every desktop
# has, for the packages' weak dependencies: one "soname|Debian package" a line, the t64 name of
# Debian 13 and Ubuntu 24.04 first. The RPM names the soname itself, as its own requirements do.
# Recommended: the projector does not start without them. Suggested: it plays, silently, without.
# Recommended too is libarchive, which the launcher loads only to extract a picked tarball (without
# it the player is told to extract the file by hand), and libcurl, which it loads only to download
# the projector where the build names one (without it the box names the package).
set(VELQUARIN_PROJECTOR_RECOMMENDS
  "libarchive.so.13|libarchive13t64 | libarchive13"
  "libcurl.so.4|libcurl4t64 | libcurl4 | libcurl3t64-gnutls | libcurl3-gnutls"
  "libgtk-x11-2.0.so.0|libgtk2.0-0t64 | libgtk2.0-0"
  "libnss3.so|libnss3"
  "libnspr4.so|libnspr4"
  "libGL.so.1|libgl1"
  "libXt.so.6|libxt6t64 | libxt6")
set(VELQUARIN_PROJECTOR_SUGGESTS
  "libasound.so.2|libasound2t64 | libasound2")
