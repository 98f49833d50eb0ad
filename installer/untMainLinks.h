#pragma once
// The web addresses of the wizard's link labels, settings of the build (installer/CMakeLists.txt).
#ifndef VS_LINK_AUDIO_TRACKS
#define VS_LINK_AUDIO_TRACKS "http://vs1.example.org/faq/vsaudio.html"
#endif
#ifndef VS_LINK_GLIDOS_SITE
#define VS_LINK_GLIDOS_SITE "http://www.glidos.net"
#endif
#ifndef VS_LINK_GLIDOS_DOWNLOAD
#define VS_LINK_GLIDOS_DOWNLOAD "http://www.glidos.net/download.html?lang=en"
#endif
#ifndef VS_LINK_VDMSOUND
#define VS_LINK_VDMSOUND "http://vs1.example.org/cgi-bin/downloads2/dl.pl?fx_vs_vdmsound"
#endif

// The help page on the game CD's audio tracks (page 1).
inline constexpr const char* kLinkAudioTracks = VS_LINK_AUDIO_TRACKS;
// The Glidos web site, shown as the link's caption, and its download page (page 2).
inline constexpr const char* kLinkGlidosSite = VS_LINK_GLIDOS_SITE;
inline constexpr const char* kLinkGlidosDownload = VS_LINK_GLIDOS_DOWNLOAD;
// The VDMSound download (page 4).
inline constexpr const char* kLinkVDMSound = VS_LINK_VDMSOUND;
