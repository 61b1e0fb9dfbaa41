#pragma once
// Internal to the platform: the fontconfig rules of ours that map the Japanese face names games ask
// for to installed fonts (font_aliases.conf, built in).
namespace velorin::platform {

const char* fontAliasConfig();

}  // namespace velorin::platform
