// Drives the real platform layer from inside a running application and reports what it saw, one
// "tag value" line at a time on stdout, for the GUI tests to check. Built as a GNUstep bundle,
// PlatformProbe.app. Usage: PlatformProbe SCENARIO ARGS... (see runScenario below).
//
// Objective-C is used only to look at what the layer put on screen (the modal window) or into
// the defaults, and to hand it an event that GNUstep never sends.

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/appkit_platform.hpp"
#include "platform/appkit/process_text.hpp"
#include "probe_text.hpp"

namespace {

using namespace std::chrono_literals;
using velquarin::PlatformServices;

void report(const std::string& tag, const std::string& value = {}) {
  std::printf("%s %s\n", tag.c_str(), velquarin::probe::escape(value).c_str());
  (void)std::fflush(stdout);
}

std::string text(NSString* string) {
  return string == nil ? std::string() : std::string([string UTF8String]);
}

void endOnUncaughtException(NSException* exception) {
  (void)std::fprintf(stderr, "PlatformProbe: uncaught %s: %s\n", text([exception name]).c_str(),
                     text([exception reason]).c_str());
  std::_Exit(70);
}

void collectTexts(NSView* view, std::vector<std::string>& texts) {
  if ([view isHiddenOrHasHiddenAncestor] == YES) return;
  if ([view isKindOfClass:[NSTextField class]] == YES) {
    texts.push_back(text([(NSTextField*)view stringValue]));
  } else if ([view isKindOfClass:[NSButton class]] == YES) {
    texts.push_back("button:" + text([(NSButton*)view title]));
  } else if ([view isKindOfClass:[NSText class]] == YES) {
    texts.push_back(text([(NSText*)view string]));
  }
  for (NSView* subview in [view subviews]) collectTexts(subview, texts);
}

// What the modal window in front shows, as "modal-*" and "panel-*" lines up to "modal-end".
void reportModalWindow() {
  NSWindow* window = [NSApp modalWindow];
  if (window == nil) {
    report("modal-class", "none");
    report("modal-end");
    return;
  }
  report("modal-class", text(NSStringFromClass([window class])));
  report("modal-title", text([window title]));
  report("modal-visible", [window isVisible] == YES ? "1" : "0");
  std::vector<std::string> texts;
  collectTexts([window contentView], texts);
  for (const std::string& shown : texts) report("modal-text", shown);
  if ([window isKindOfClass:[NSOpenPanel class]] == YES) {
    NSOpenPanel* panel = (NSOpenPanel*)window;
    report("panel-files", [panel canChooseFiles] == YES ? "1" : "0");
    report("panel-directories", [panel canChooseDirectories] == YES ? "1" : "0");
    report("panel-multiple", [panel allowsMultipleSelection] == YES ? "1" : "0");
    std::string types;
    for (NSString* type in [panel allowedFileTypes])
      types += (types.empty() ? "" : ",") + text(type);
    report("panel-types", types);
    report("panel-directory", text([[panel directoryURL] path]));
    std::vector<std::string> accessory;
    if ([panel accessoryView] != nil) collectTexts([panel accessoryView], accessory);
    for (const std::string& shown : accessory) report("panel-accessory-text", shown);
  }
  report("modal-end");
}

bool flag(const std::string& flags, char which) { return flags.find(which) != std::string::npos; }

std::vector<std::string> splitTypes(const std::string& list) {
  std::vector<std::string> types;
  if (list == "-") return types;
  std::stringstream stream(list);
  for (std::string type; std::getline(stream, type, ',');) types.push_back(type);
  return types;
}

// "hex:" and hex digits stand for arbitrary bytes: GNUstep cannot start with ill-formed UTF-8 in
// its own arguments.
std::string unhex(const std::string& arg) {
  if (arg.rfind("hex:", 0) != 0) return arg;
  std::string bytes;
  for (std::size_t i = 4; i + 1 < arg.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(arg.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

class Probe final : public velquarin::ApplicationDelegate {
 public:
  Probe(PlatformServices& platform, std::vector<std::string> args)
      : platform_(platform), args_(std::move(args)) {}

  void applicationDidFinishLaunching() override {
    report("launched");
    runScenario();
  }

  void applicationOpenURLs(const std::vector<std::string>& urls) override {
    report("open-urls", std::to_string(urls.size()));
    for (const std::string& url : urls) report("url", url);
  }

  bool scenarioIs(const std::string& name) const { return arg(1) == name; }

 private:
  const std::string& arg(std::size_t i) const {
    static const std::string none;
    return i < args_.size() ? args_[i] : none;
  }

  void runScenario() {
    const std::string& scenario = arg(1);
    if (scenario == "arguments") {
      for (const std::string& argument : platform_.processArguments()) report("arg", argument);
    } else if (scenario == "defaults-set") {  // KEY VALUE terminate|kill
      platform_.setStringForKey(arg(3), arg(2));
      reportStored(arg(2));
      if (arg(4) == "kill") (void)std::raise(SIGKILL);
    } else if (scenario == "defaults-get") {  // KEY
      reportStored(arg(2));
    } else if (scenario == "defaults-bool") {  // KEY...
      reportBooleans();
    } else if (scenario == "bundle") {
      report("bundle", platform_.bundlePath());
    } else if (scenario == "exists") {  // PATH...
      for (std::size_t i = 2; i < args_.size(); ++i) {
        report("exists", (platform_.fileExistsAtPath(args_[i]) ? "1 " : "0 ") + args_[i]);
      }
    } else if (scenario == "alert") {  // MESSAGE INFORMATIVE
      platform_.dispatchAfter(200ms, [] { reportModalWindow(); });
      platform_.runAlert(arg(2), arg(3));
      report("alert-returned");
    } else if (scenario == "picker") {  // (TITLE MESSAGE FLAGS[fdm] TYPES[a,b|-])...
      for (std::size_t i = 2; i + 3 < args_.size(); i += 4) {
        runPicker({args_[i],
                   args_[i + 1],
                   flag(args_[i + 2], 'f'),
                   flag(args_[i + 2], 'd'),
                   flag(args_[i + 2], 'm'),
                   splitTypes(args_[i + 3]),
                   {}});
      }
    } else if (scenario ==
               "run-process") {  // LIMIT_MS TOUCH|- PATH ARGS... (an ARG may be hex:...)
      runProcess();
      return;
    } else if (scenario == "delayed") {
      delayed();
      return;
    } else if (scenario == "delayed-in-modal") {  // alert|picker
      platform_.dispatchAfter(300ms, [this] {
        report("fired-main", [NSThread isMainThread] == YES ? "1" : "0");
        reportModalWindow();
        platform_.terminate();
      });
      if (arg(2) == "alert") {
        platform_.runAlert("Mensagem", "Texto");
      } else {
        platform_.runOpenPanel({"Escolha", "", true, true, false, {}, {}});
      }
      report("modal-returned");
    } else if (scenario == "open-urls") {  // URL...
      NSMutableArray* urls = [NSMutableArray array];
      for (std::size_t i = 2; i < args_.size(); ++i) {
        [urls addObject:[NSURL URLWithString:[NSString stringWithUTF8String:args_[i].c_str()]]];
      }
      [[NSApp delegate] performSelector:@selector(application:openURLs:)
                             withObject:NSApp
                             withObject:urls];
    } else if (scenario == "idle") {
      // Stays in the event loop for a while, then tells whether anything came up.
      platform_.dispatchAfter(1500ms, [this] {
        int visible = 0;
        for (NSWindow* window in [NSApp windows]) visible += [window isVisible] == YES ? 1 : 0;
        report("visible-windows", std::to_string(visible));
        reportModalWindow();
        platform_.terminate();
      });
      return;
    } else if (runMoreScenarios(scenario)) {
      return;
    } else {
      report("unknown-scenario", scenario);
    }
    platform_.terminate();
  }

  // True when it handled the scenario; it then ends the application itself.
  bool runMoreScenarios(const std::string& scenario) {
    if (scenario == "alert-buttons") {  // DEFAULT CANCEL BUTTON...
      platform_.dispatchAfter(200ms, [] { reportModalWindow(); });
      const std::vector<std::string> buttons(args_.begin() + 4, args_.end());
      const std::size_t chosen = platform_.runAlertWithButtons(
          {"Mensagem", "Texto", buttons, std::stoul(arg(2)), std::stoul(arg(3))});
      report("chosen", std::to_string(chosen));
    } else if (scenario == "alert-texts") {  // MESSAGE INFORMATIVE DEFAULT CANCEL BUTTON...
      const std::vector<std::string> buttons(args_.begin() + 6, args_.end());
      const std::size_t chosen = platform_.runAlertWithButtons(
          {arg(2), arg(3), buttons, std::stoul(arg(4)), std::stoul(arg(5))});
      report("chosen", std::to_string(chosen));
    } else if (scenario == "process-text") {  // NAME[,NAME...] ARGS...: arguments, variables
      NSProcessInfo* info = [NSProcessInfo processInfo];
      report("pid", std::to_string(getpid()));
      for (NSString* argument in [info arguments]) report("arg", text(argument));
      for (const std::string& name : splitTypes(arg(2))) {
        NSString* value =
            [[info environment] objectForKey:[NSString stringWithUTF8String:name.c_str()]];
        report("env", name + "=" + (value == nil ? "<unset>" : text(value)));
      }
    } else {
      return false;
    }
    platform_.terminate();
    return true;
  }

  void reportStored(const std::string& key) {
    const std::optional<std::string> value = platform_.stringForKey(key);
    if (value) {
      report("value", *value);
    } else {
      report("missing", key);
    }
  }

  // "KEY SET VALUE" for each key, read as AppKit reads its own settings: whether any domain has
  // it, and its value as a boolean.
  void reportBooleans() {
    NSUserDefaults* defaults = [NSUserDefaults standardUserDefaults];
    for (std::size_t i = 2; i < args_.size(); ++i) {
      NSString* key = [NSString stringWithUTF8String:args_[i].c_str()];
      const bool set = [defaults objectForKey:key] != nil;
      const bool value = [defaults boolForKey:key] == YES;
      report("bool", args_[i] + (set ? " 1" : " 0") + (value ? " 1" : " 0"));
    }
  }

  void runPicker(const velquarin::OpenPanelRequest& request) {
    platform_.dispatchAfter(300ms, [] { reportModalWindow(); });
    const velquarin::OpenPanelResponse response = platform_.runOpenPanel(request);
    report("result", std::to_string(response.result));
    for (const std::string& path : response.paths) report("path", path);
  }

  // Runs PATH and waits up to LIMIT_MS. With a TOUCH path, a delayed call creates that file from
  // the event loop meanwhile, for a program that waits for it.
  void runProcess() {
    if (arg(3) != "-") {
      const std::string touch = arg(3);
      platform_.dispatchAfter(100ms, [touch] {
        std::ofstream(touch) << "x";
        report("fired-during-wait");
      });
    }
    std::vector<std::string> childArgs;
    for (std::size_t i = 5; i < args_.size(); ++i) childArgs.push_back(unhex(args_[i]));
    const auto start = std::chrono::steady_clock::now();
    const velquarin::ProcessRun run =
        platform_.runProcess(arg(4), childArgs, std::chrono::milliseconds(std::stol(arg(2))));
    const auto waited = std::chrono::steady_clock::now() - start;
    using End = velquarin::ProcessRun::End;
    const char* end = run.end == End::launchFailed   ? "launch-failed"
                      : run.end == End::stillRunning ? "still-running"
                      : run.end == End::exited       ? "exited"
                                                     : "signalled";
    report("run-end", end);
    report("run-status", std::to_string(run.status));
    report("run-error", run.launchError);
    report("run-stderr", run.standardError);
    report("run-ms",
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
    platform_.terminate();
  }

  void delayed() {
    const auto start = std::chrono::steady_clock::now();
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    platform_.dispatchAfter(300ms, [this, start, token] {
      ++fired_;
      const auto elapsed = std::chrono::steady_clock::now() - start;
      report("fired-main", [NSThread isMainThread] == YES ? "1" : "0");
      report(
          "fired-after-ms",
          std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
      (void)token;
    });
    token.reset();
    platform_.dispatchAfter(1200ms, [this, watch] {
      report("fired-count", std::to_string(fired_));
      report("work-released", watch.expired() ? "1" : "0");
      platform_.terminate();
    });
  }

  PlatformServices& platform_;
  std::vector<std::string> args_;
  int fired_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  velquarin::makeProcessTextReadable(argv);
  @autoreleasepool {
    std::unique_ptr<PlatformServices> platform = velquarin::makeAppKitPlatform();
    platform->sharedApplication();
    // A failure must end the probe, not open GNUstep's modal exception panel. The layer's own
    // handler is kept only when that handler is what is being tested.
    if (std::getenv("VELQUARIN_PROBE_LAYER_HANDLER") == nullptr) {
      NSSetUncaughtExceptionHandler(&endOnUncaughtException);
    }
    platform->setActivationPolicy(velquarin::ActivationPolicy::accessory);
    Probe probe(*platform, std::vector<std::string>(argv, argv + argc));
    platform->setDelegate(probe);
    if (probe.scenarioIs("raise")) {
      // Outside the event loop: GNUstep itself catches and logs what notifications and timers
      // raise, so only an exception like this one reaches the uncaught-exception handler.
      [NSException raise:NSInternalInconsistencyException format:@"probe raised on purpose"];
    }
    platform->run();
    report("run-returned");
  }
  return 0;
}
