#pragma once

// Text crossing between C++ and Foundation, for the Objective-C++ files of this layer only.

#import <Foundation/Foundation.h>

#include <string>
#include <vector>

#include "platform/appkit/process_text.hpp"

namespace velquarin::appkit {

// Foundation gives nil for ill-formed UTF-8, and a nil in an argument list or a defaults call
// raises. Such bytes become U+FFFD instead, so a text is never lost or turned into a crash.
inline NSString* toNSString(const std::string& text) {
  NSString* string =
      [[[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding]
          autorelease];
  if (string != nil) return string;
  const std::string repaired = repairedUtf8(text);
  return [[[NSString alloc] initWithBytes:repaired.data()
                                   length:repaired.size()
                                 encoding:NSUTF8StringEncoding] autorelease];
}

inline std::string toStdString(NSString* string) {
  if (string == nil) return {};
  NSData* bytes = [string dataUsingEncoding:NSUTF8StringEncoding allowLossyConversion:YES];
  if ([bytes length] == 0) return {};
  return std::string(static_cast<const char*>([bytes bytes]), [bytes length]);
}

inline std::vector<std::string> toStdStrings(NSArray* strings) {
  std::vector<std::string> result;
  for (NSString* string in strings) result.push_back(toStdString(string));
  return result;
}

inline NSArray* toNSArray(const std::vector<std::string>& texts) {
  NSMutableArray* array = [NSMutableArray arrayWithCapacity:texts.size()];
  for (const std::string& text : texts) [array addObject:toNSString(text)];
  return array;
}

}  // namespace velquarin::appkit
