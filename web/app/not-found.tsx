import { NotFoundPage } from "@/components/site/NotFoundPage";
import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function NotFound() {
  return (
    <>
      <PreloadLogo />
      <NotFoundPage />
    </>
  );
}
