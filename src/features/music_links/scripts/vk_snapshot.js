(function () {
  try { return typeof window.__lumoraVkMusicSnapshot === "function" ? window.__lumoraVkMusicSnapshot() : null; } catch (e) { return null; }
})();
