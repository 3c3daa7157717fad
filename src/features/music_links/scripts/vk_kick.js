(function () {
  if (typeof window.__lumoraVkMusicKick !== "function") return false;
  try { window.__lumoraVkMusicKick(); } catch (e) {}
  return true;
})();
