// Gives this document one way to hand a text to the program: console output
// with a marker that the program's page reads. It is captured before the
// page's own scripts run and cannot be replaced. Messages only count when
// they carry the secret of the current load, which lives in the program's
// own scripts alone.
(function () {
  if (window.__lumoraHostPost) return;
  var send = console.debug.bind(console);
  var marker = "__LUMORA_MARKER__";
  Object.defineProperty(window, "__lumoraHostPost", {
    value: function (text) { try { send(marker + String(text)); } catch (e) {} },
    writable: false, configurable: false, enumerable: false
  });
})();
