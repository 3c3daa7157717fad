// Silences whatever the page plays before its view goes away.
(function () {
  try { if (window.lumoraLinkPlayer && typeof window.lumoraLinkPlayer.stop === "function") window.lumoraLinkPlayer.stop(); } catch (e) {}
  try { if (typeof window.__lumoraVkMusicStop === "function") window.__lumoraVkMusicStop(); } catch (e) {}
  try { clearInterval(window.__lumoraYouTubeProbe); } catch (e) {}
  try { clearInterval(window.__lumoraYouTubeLoadingUiProbe); } catch (e) {}
  try { if (window.__lumoraYouTubeLoadingObserver) window.__lumoraYouTubeLoadingObserver.disconnect(); } catch (e) {}
  try { document.querySelectorAll("audio,video").forEach(function (element) { try { element.pause(); } catch (e) {} }); } catch (e) {}
  return true;
})();
