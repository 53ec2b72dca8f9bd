// Fits the canvas to the window: the largest whole factor that fits, or smaller keeping its shape
// where even one does not; the line below the canvas keeps its height.
'use strict';
(function () {
  const kWidth = 800;
  const kHeight = 600;
  const canvas = document.getElementById('canvas');
  const line = document.getElementById('line');

  function fit() {
    const width = window.innerWidth;
    const height = window.innerHeight - line.offsetHeight;
    const most = Math.min(width / kWidth, height / kHeight);
    const scale = most >= 1 ? Math.floor(most) : Math.max(most, 0.01);
    canvas.style.width = kWidth * scale + 'px';
    canvas.style.height = kHeight * scale + 'px';
  }

  window.addEventListener('resize', fit);
  fit();
})();
