# The configure step's checks on the download settings: each case is run alone with cmake -P.
cmake_minimum_required(VERSION 3.25)
# Run as: cmake -DCHECKS=<cmake/ProjectorDownload.cmake> -P download_settings_test.cmake
set(hash "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")
# accepted (1) or refused (0), then URL, SHA256, HELP
set(cases
  "1|||"
  "1|https://dl.example.com/flash/flash_player_sa_linux.x86_64.tar.gz|${hash}|"
  "1|https://dl.example.com:8443/flashplayer_32_sa.exe|${hash}|https://example.com/ajuda?x=1"
  "1|http://127.0.0.1:8000/flashplayer|${hash}|"
  "1|http://[::1]:8000/flashplayer|${hash}|"
  "1|http://localhost:8000/f.tar.gz|${hash}|"
  "1|||https://example.com/ajuda/flash"
  "0|http://dl.example.com/flashplayer|${hash}|"
  "0|http://127.0.0.1/flashplayer|${hash}|"
  "0|http://127.0.0.2:8000/flashplayer|${hash}|"
  "0|ftp://dl.example.com/flashplayer|${hash}|"
  "0|https://dl.example.com/flashplayer||"
  "0||${hash}|"
  "0|https://dl.example.com/flashplayer|0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef|"
  "0|https://dl.example.com/flashplayer|${hash}0|"
  "0|https://dl.example.com/|${hash}|"
  "0|https://dl.example.com|${hash}|"
  "0|https://dl.example.com/flash?v=2|${hash}|"
  "0|https://dl.example.com/a b|${hash}|"
  "0|https://dl.example.com/.hidden|${hash}|"
  "0|||http://example.com/ajuda"
  "0|||https://example.com/a\"b"
)
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 accepted)
  list(GET fields 1 url)
  list(GET fields 2 sha256)
  list(GET fields 3 help)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DURL=${url}" "-DSHA256=${sha256}" "-DHELP=${help}" -P "${CHECKS}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE message)
  if((accepted AND NOT status EQUAL 0) OR (NOT accepted AND status EQUAL 0))
    string(APPEND failures "\n  expected accepted=${accepted}: URL=${url} SHA256=${sha256} HELP=${help} ${message}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "download settings checked wrongly:${failures}")
endif()
